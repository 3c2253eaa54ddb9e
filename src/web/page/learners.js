// The page for learners: a panel that shows what the emulated PC and the
// game library hold while the demo plays (read from them by
// Module._web_state() at the display frame after a tick or a step passed,
// never kept here, never read while the panel or the tab is hidden), and
// the controls to pause, step and slow down the run.
//
// Pausing stops the page's clock, so no timer tick and no key repeat comes;
// keys pressed meanwhile are handed over as always, due at the next tick,
// and reach the program when the run goes on. A step moves the paused clock
// to the next tick: the events due up to and including it are delivered,
// the program draws its frame, and the clock stays paused. The speeds scale
// the clock. None of this changes what the program does at a given tick.
//
// The page keys below are taken before the demo sees them; the program
// reads none of them (it reads keypad 7, 4, 5, 6 and Escape, and any key
// only at its very end).
'use strict';

const Learners = (() => {
  const SPEEDS = [0.25, 0.5, 1, 2];
  const SPEED_NAMES = ['¼×', '½×', '1×', '2×'];
  const PAGE_KEYS = { KeyP: 'pause', KeyN: 'step', Minus: 'slower', Equal: 'faster' };
  const WIDE = matchMedia('(min-width: 900px)');

  const $ = id => document.getElementById(id);
  const el = I3.el;
  const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, '0');
  // The module, once its runtime can be called (before that its exports
  // are there but throw).
  const mod = () => (typeof I3 === 'object' && I3.runtimeReady ? Module : null);

  // --- the panel ----------------------------------------------------------

  const panel = el('aside', { id: 'state-panel', 'aria-labelledby': 'state-title' });
  panel.append(el('h2', { id: 'state-title', text: 'Inside the PC, live' }),
               el('p', { class: 'panel-hint', id: 'state-hint',
                         text: 'Tab to the panel, then the arrow keys go from item to item.' }));
  const values = {}; // item id -> the element its value goes in
  let group = null;

  function section(title) {
    group = el('section', { class: 'group' }, el('h3', { text: title }));
    panel.append(group);
  }

  // One item: its name, its value, and a one-line explanation shown on
  // hover and on focus. The panel is one Tab stop: the first item (or the
  // one last visited) takes the focus, the arrow keys move it.
  const items = [];
  function item(id, name, explanation, { wide = false } = {}) {
    const tip = el('span', { class: 'explain', role: 'tooltip', id: `explain-${id}`,
                             text: explanation });
    const value = el('span', { class: 'value', 'data-value': id });
    const row = el('div', { class: wide ? 'item wide' : 'item', tabindex: items.length ? '-1' : '0',
                            'data-item': id, 'aria-describedby': tip.id },
                   el('span', { class: 'name', text: name }), value, tip);
    group.append(row);
    items.push(row);
    values[id] = value;
    return value;
  }

  // Roving focus over the items: arrows, Home and End.
  panel.addEventListener('keydown', e => {
    const at = items.indexOf(document.activeElement);
    if (at < 0 || e.ctrlKey || e.altKey || e.metaKey) return;
    const moves = { ArrowDown: at + 1, ArrowRight: at + 1, ArrowUp: at - 1, ArrowLeft: at - 1,
                    Home: 0, End: items.length - 1 };
    if (!(e.key in moves)) return;
    e.preventDefault();
    e.stopPropagation();
    const to = items[Math.min(items.length - 1, Math.max(0, moves[e.key]))];
    for (const i of items) i.tabIndex = i === to ? 0 : -1;
    to.focus();
  });
  panel.addEventListener('focusin', e => {
    if (!items.includes(e.target)) return;
    for (const i of items) i.tabIndex = i === e.target ? 0 : -1;
  });

  section('Timer');
  item('ticks', 'ticks delivered',
       'Timer interrupts (08h) raised so far: 18.2 a second, the clock the whole demo runs by.');
  item('timer_ok', 'Timer_OK',
       "The program's tick flag: its 1Ch handler sets it each tick, Dly_time waits for it and clears it.");
  item('bios_ticks', '0040:006C',
       "The BIOS's tick count in its data area: the BIOS adds one at every timer interrupt.");

  section('Keyboard');
  item('keys', '_KEY = 1',
       "The program's key table: its 09h handler sets entry n when make code n arrives, clears it on the break code.",
       { wide: true });
  item('port60', 'port 60h',
       'The last bytes the keyboard sent, oldest first; E0 comes before the code of a grey key.',
       { wide: true });
  item('kbd', 'BIOS buffer',
       "The BIOS's 16-word key buffer at 0040:001E (scan << 8 | ASCII); keys wait between head (H) and tail (T).",
       { wide: true });

  section('Act player');
  item('act_no', 'act_no', 'The act playing now: 0 idle, 1 jump, 2 walk, 3 flying kick, 4 punch, 5 opening, 6 ending.');
  item('frm', '_Frm', 'The frame of the act that plays next, counted from 0.');
  item('rpt_cnt', 'Rpt_cnt', "1 + the ticks of the current frame already played.");
  item('rpt', '_Rpt', 'How many ticks the frame played last is shown (its repeat count).');
  item('bptr', 'Bptr', 'Where the current frame\'s block starts in Buf2nd, the act\'s copy in conventional memory.');
  item('axy', 'ax, ay', "The sprite's place on the screen: its left column and top row.");
  item('delta', 'next move', "The frame's delta pair for the next tick: how far the sprite moves right and down.");

  section('Interrupt vectors');
  item('v09', '09h', 'Keyboard interrupt: who runs when a key byte arrives. The demo puts its own handler here and chains to the BIOS.',
       { wide: true });
  item('v1c', '1Ch', "User tick hook, called by the BIOS at every tick: the demo's handler raises Timer_OK.",
       { wide: true });

  section('Extended memory (XMS)');
  item('xms', 'block', 'The one block the program asked the XMS driver for: its handle and its size as the driver keeps it.',
       { wide: true });
  const bar = el('div', { class: 'xms-bar', role: 'img' });
  const legend = el('ul', { class: 'xms-legend' });
  group.append(bar, legend);
  item('xms_cursor', 'xms_ptr', 'Where the next act would be stored in the block.');

  section('Colours (DAC)');
  item('dac', 'palette', "The VGA's 256 colour registers (6 bits each of red, green and blue); every pixel is an index into them.",
       { wide: true });
  const swatches = el('canvas', { class: 'dac', width: '16', height: '16',
                                  'aria-label': 'The 256 colours, 16 a row' });
  group.append(swatches);
  const swatchCtx = swatches.getContext('2d');
  const swatchPixels = swatchCtx.createImageData(16, 16);

  // --- rendering ------------------------------------------------------------

  const set = (id, text) => { if (values[id].textContent !== text) values[id].textContent = text; };
  const signed = v => (v > 0 ? `+${v}` : v < 0 ? `−${-v}` : '0');
  let lastDac = '';

  const nums = text => (text === '' ? [] : text.split(',').map(Number));
  // "a,b;c,d" as [[a, b], [c, d]] (the fields as text).
  const records = text => (text === '' ? [] : text.split(';').map(r => r.split(',')));

  function keysText(text) {
    const keys = records(text);
    if (!keys.length) return 'none';
    return keys.map(([code, name, grey]) => `${hex(Number(code), 2)}h ${name || '?'}${grey ? ` (or grey ${grey})` : ''}`)
               .join(', ');
  }

  function renderPort60(text) {
    const out = values.port60;
    const bytes = nums(text);
    if (!bytes.length) {
      out.textContent = 'none yet';
      return;
    }
    out.replaceChildren(...bytes.flatMap((b, i) => [
      ...(i ? [' '] : []), el('span', { class: b === 0xE0 ? 'byte prefix' : 'byte', text: hex(b, 2) })]));
  }

  function renderBuffer(text) {
    const [head, tail, ...words] = nums(text);
    const cells = [];
    words.forEach((w, i) => {
      const off = 0x1E + 2 * i;
      const waiting = head <= tail ? off >= head && off < tail : off >= head || off < tail;
      const mark = (off === head ? 'H' : '') + (off === tail ? 'T' : '');
      cells.push(el('span', { class: waiting ? 'word waiting' : 'word', 'data-mark': mark,
                              text: hex(w, 4) }), ' ');
    });
    values.kbd.replaceChildren(...cells,
                               el('span', { class: 'ht', text: `head ${hex(head, 4)} tail ${hex(tail, 4)}` }));
  }

  function vectorText(n, text) {
    const [seg, off, owner] = text.split(',');
    const who = owner === 'program' ? (n === 9 ? "the program's NEW_KEY" : "the program's NEW_TIMER")
              : owner === 'bios' ? "the BIOS's" : 'another routine';
    return `${hex(Number(seg), 4)}:${hex(Number(off), 4)} ${who}`;
  }

  function renderXms(text) {
    const [head, ...acts] = records(text);
    const [handle, sizeText, cursor, pageBytes] = head;
    const h = Number(handle);
    const size = sizeText === '-' ? null : Number(sizeText);
    set('xms', h === 0 ? 'none allocated yet'
        : `handle ${h}, ${size === null ? 'no block' : `${size.toLocaleString('en')} bytes (${size / 1024} KB)`}`);
    set('xms_cursor', h === 0 ? '—' : Number(cursor).toLocaleString('en'));
    const parts = h && size ? [{ name: 'page 0', at: 0, len: Number(pageBytes), cls: 'page' },
                               ...acts.map(([n, at, len]) => ({ name: `act ${n}`, at: Number(at), len: Number(len),
                                                                cls: `act act${Number(n) % 8}` }))] : [];
    bar.replaceChildren(...parts.map(p => {
      const seg = el('span', { class: `seg ${p.cls}`, title: `${p.name}: ${p.len} bytes at ${p.at}` });
      seg.style.left = `${(100 * p.at) / size}%`;
      seg.style.width = `${Math.max((100 * p.len) / size, 0.3)}%`;
      return seg;
    }));
    bar.setAttribute('aria-label', parts.length ? `The block: ${parts.map(p => p.name).join(', ')}` : 'No block');
    legend.replaceChildren(...parts.map(p => el('li', { 'data-part': p.name, class: p.cls },
                                                `${p.name}: ${p.at.toLocaleString('en')} + ${p.len.toLocaleString('en')}`)));
  }

  function renderDac(dac) {
    lastDac = dac;
    const d = swatchPixels.data;
    for (let i = 0; i < 256; ++i) {
      for (let c = 0; c < 3; ++c) {
        const v = parseInt(dac.substr(6 * i + 2 * c, 2), 16);
        d[4 * i + c] = (v << 2) | (v >> 4);
      }
      d[4 * i + 3] = 255;
    }
    swatchCtx.putImageData(swatchPixels, 0, 0);
    swatches.dataset.dac = dac;
  }

  // The items of the state that changed since the last read (all of them
  // when `all`), as the module gives them: "name\tvalue" lines.
  function readChanges(all) {
    const M = mod();
    if (!M) return null;
    const ptr = M._web_state_changes(all ? 1 : 0);
    const heap = M.HEAPU8;
    let end = ptr;
    while (heap[end]) ++end;
    let text = '';
    for (let i = ptr; i < end; i += 8192)
      text += String.fromCharCode.apply(null, heap.subarray(i, Math.min(end, i + 8192)));
    const changed = new Map();
    for (const line of text.split('\n')) {
      const tab = line.indexOf('\t');
      if (tab > 0) changed.set(line.slice(0, tab), line.slice(tab + 1));
    }
    return changed;
  }

  // What each item becomes on the panel; only the changed ones are written.
  const act = {}; // the act player's numbers, for the items made of two
  const RENDER = {
    ticks: v => { lastTicks = Number(v); set('ticks', v); },
    timer_ok: v => set('timer_ok', v),
    bios_ticks: v => set('bios_ticks', `${hex(Number(v), 8)}h = ${v}`),
    keys: v => set('keys', keysText(v)),
    port60: renderPort60,
    kbd: renderBuffer,
    act_no: v => set('act_no', v),
    frm: v => { act.frm = v; set('frm', `${act.frm} of ${act.frames}`); },
    frames: v => { act.frames = v; set('frm', `${act.frm} of ${act.frames}`); },
    rpt_cnt: v => set('rpt_cnt', v),
    rpt: v => set('rpt', v),
    bptr: v => set('bptr', v),
    axy: v => set('axy', v.replace(',', ', ')),
    delta: v => { const [dx, dy] = nums(v); set('delta', `(${signed(dx)}, ${signed(dy)})`); },
    v09: v => set('v09', vectorText(9, v)),
    v1c: v => set('v1c', vectorText(0x1C, v)),
    xms: renderXms,
    mode: v => { mode = Number(v); set('dac', mode === 0x13 ? '256 colours, mode 13h' : `text mode ${hex(mode, 2)}h`); },
    dac: renderDac,
  };
  let mode = null;
  let filled = false; // the panel shows a whole state (else the next read asks for all)

  function update() {
    const changed = readChanges(!filled);
    if (!changed) return;
    filled = true;
    for (const [name, value] of changed) if (RENDER[name]) RENDER[name](value);
    if (lastTicks === null && values.ticks.textContent !== '') lastTicks = Number(values.ticks.textContent);
  }

  // When to read: at the display frame after a tick or a step passed (the
  // state changes only then: keys reach the program at a tick), and never
  // while the panel or the tab is hidden; the first read waits for the
  // page's first frame (the picture comes first). A read that fails (the
  // module busy or a run between two states) is tried again at the next
  // tick.
  let lastTicks = null;
  let scheduled = false;
  const pictureShown = () => typeof I3 !== 'object' || I3.timing.firstFrame !== null;

  function refresh() {
    scheduled = false;
    if (panel.hidden || document.hidden || !mod()) return;
    try {
      update();
    } catch (e) {
      lastTicks = null;
      filled = false;
    }
  }

  function want() {
    if (scheduled || panel.hidden || document.hidden || !mod() || !pictureShown()) return;
    scheduled = true;
    requestAnimationFrame(refresh);
  }

  function onWake() {
    if (panel.hidden || document.hidden) return;
    const M = mod();
    if (M && M._ticks() !== lastTicks) want();
  }

  // Hovering a swatch names its colour.
  swatches.addEventListener('mousemove', e => {
    const r = swatches.getBoundingClientRect();
    const i = Math.floor(((e.clientY - r.top) / r.height) * 16) * 16 +
              Math.floor(((e.clientX - r.left) / r.width) * 16);
    if (i < 0 || i > 255 || !lastDac) return;
    const c = [0, 1, 2].map(k => parseInt(lastDac.substr(6 * i + 2 * k, 2), 16));
    swatches.title = `colour ${i} (${hex(i, 2)}h): red ${c[0]}, green ${c[1]}, blue ${c[2]} of 63`;
  });

  // --- the controls ---------------------------------------------------------

  const pauseButton = el('button', { type: 'button', id: 'pause', 'aria-pressed': 'false',
                                     title: 'Pause or go on (P)', text: 'Pause' });
  const stepButton = el('button', { type: 'button', id: 'step', title: 'One tick on, paused (N)',
                                    text: 'Step' });
  const speedGroup = el('span', { id: 'speed', role: 'group', 'aria-label': 'Speed' });
  const speedButtons = SPEEDS.map((f, i) => el('button', { type: 'button', 'data-speed': String(f),
                                                           'aria-pressed': f === 1 ? 'true' : 'false',
                                                           title: `${f} × real time`,
                                                           text: SPEED_NAMES[i] }));
  speedGroup.append(...speedButtons);
  const panelButton = el('button', { type: 'button', id: 'state-toggle', 'aria-controls': panel.id,
                                     'aria-pressed': 'false', text: 'State panel' });
  const badge = el('span', { id: 'paused-badge', hidden: '', text: 'Paused' });

  const paused = () => { const M = mod(); return !!M && M._web_paused() === 1; };
  const speed = () => { const M = mod(); return M ? M._web_speed() : 1; };
  let live = false; // a run is going (from its start to its end)

  // The controls act only while a run is going; otherwise they look and
  // are disabled.
  function showControls() {
    for (const b of [pauseButton, stepButton, ...speedButtons]) b.disabled = !live;
    const p = paused();
    pauseButton.textContent = p ? 'Resume' : 'Pause';
    pauseButton.setAttribute('aria-pressed', String(p));
    badge.hidden = !p;
    document.body.classList.toggle('paused', p);
    const f = speed();
    for (const b of speedButtons) b.setAttribute('aria-pressed', String(Number(b.dataset.speed) === f));
    if (typeof I3 === 'object') I3.events.dispatchEvent(new CustomEvent('controls'));
  }

  function setPaused(on) {
    const M = mod();
    if (!M) return;
    M._web_set_paused(on ? 1 : 0);
    showControls();
  }

  // Pauses a running demo, then moves one tick on.
  function step() {
    const M = mod();
    if (!M) return;
    if (!paused()) setPaused(true);
    M._web_step();
  }

  function setSpeed(f) {
    const M = mod();
    if (!M || !SPEEDS.includes(f)) return;
    M._web_set_speed(f);
    showControls();
  }

  function nudgeSpeed(by) {
    const i = SPEEDS.indexOf(speed());
    const j = Math.min(SPEEDS.length - 1, Math.max(0, (i < 0 ? 2 : i) + by));
    setSpeed(SPEEDS[j]);
  }

  function showPanel(on) {
    panel.hidden = !on;
    panelButton.setAttribute('aria-pressed', String(on));
    document.body.classList.toggle('state-open', on);
    if (on) {
      lastTicks = null;
      filled = false; // what changed while hidden was not read
      want();
    }
  }

  // A page button does its work; clicked with a pointer it gives the keys
  // back to the demo, activated from the keyboard it keeps the focus.
  const action = (button, f) => button.addEventListener('click', e => {
    f();
    if (e.detail > 0) button.blur();
  });
  action(pauseButton, () => setPaused(!paused()));
  action(stepButton, step);
  for (const b of speedButtons) action(b, () => setSpeed(Number(b.dataset.speed)));
  action(panelButton, () => showPanel(panel.hidden));

  const ACTIONS = { pause: () => setPaused(!paused()), step, slower: () => nudgeSpeed(-1),
                    faster: () => nudgeSpeed(1) };

  // Taken before the page's core hands keys to the demo (capture, on window).
  function onKey(e) {
    const what = PAGE_KEYS[e.code];
    if (!what || e.ctrlKey || e.altKey || e.metaKey) return;
    const t = e.target;
    if (t && t.matches && t.matches('input, select, textarea, [contenteditable=""], [contenteditable="true"]')) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    if (e.type === 'keydown' && !e.repeat) ACTIONS[what]();
  }
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('keyup', onKey, true);

  // --- into the page --------------------------------------------------------

  const barEl = $('bar');
  $('status').after(badge);
  barEl.append(pauseButton, stepButton, speedGroup, panelButton);
  $('player').after(panel);
  const help = $('help');
  if (help) {
    help.append(el('h2', { text: 'Watching it work' }),
                el('p', { text: 'The state panel shows what the PC and the program hold, updated as the ' +
                                'demo plays; hover or focus an item for what it is. These page keys are ' +
                                'not passed to the demo (it reads none of them):' }),
                el('table', { id: 'page-keys' },
                   ...[['P', 'pause, or go on'], ['N', 'step: one tick on, then paused'],
                       ['−', 'slower (down to ¼ × real time)'], ['=', 'faster (up to 2 × real time)']]
                     .map(([k, what]) => el('tr', {}, el('th', { text: k }), el('td', { text: what })))));
  }

  showPanel(WIDE.matches);
  showControls();
  if (typeof I3 === 'object') {
    for (const type of ['runstarted', 'runended']) {
      I3.events.addEventListener(type, () => {
        live = type === 'runstarted';
        showControls();
        lastTicks = null;
        filled = false;
        want();
      });
    }
    I3.events.addEventListener('wake', onWake);
    const firstFrame = () => {
      I3.events.removeEventListener('frame', firstFrame);
      want();
    };
    I3.events.addEventListener('frame', firstFrame);
  }
  document.addEventListener('visibilitychange', () => { if (!document.hidden) want(); });

  return { update, setPaused, step, setSpeed, showPanel, paused, speed, SPEEDS, PAGE_KEYS };
})();
