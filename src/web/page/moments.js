// Moments of a run: a link that opens at the tick shown (Share), a timeline
// to go back and forth through the run (in the state panel), and the run
// so far as a GIF (Save GIF).
//
// The link is this page's address with the fragment #keys=K&tick=T: K the
// key script that Save keys downloads, compressed with raw DEFLATE
// (CompressionStream('deflate-raw')) and written in base64url without
// padding, T the tick shown. Opening it replays the keys from tick 0 to T
// at full speed and waits there, paused. The fragment wins over ?keys=.
//
// Going to a tick of the timeline is the same replay (the program's place
// in its loop lives on the stack, so a machine cannot be put back to a
// tick): src/web/moments.h says how the timeline keeps its future and when
// a live key drops it.
//
// Save GIF hands the keys, the tick and the data to a second instance of
// the module in a Worker (moments-worker.js), which records the run
// headless with the recorder of --record while this page goes on.
'use strict';

const I3Moments = (() => {
  // A key script, inflated, is bounded as every key script is; a link's
  // tick by the ticks a run covers (i3demo's --max-ticks default).
  const MAX_SCRIPT = 16 << 20;
  const MAX_TICK = 65536;
  // The longest link the page offers: browsers refuse to open longer
  // addresses (Chromium's limit is 2 MiB).
  const MAX_LINK = 2 << 20;

  const $ = id => document.getElementById(id);
  const el = I3.el;
  // The module, once its runtime is up (its exports throw before).
  let live = false;
  const mod = () => (live ? Module : null);

  // --- the link's format ----------------------------------------------------

  function toBase64url(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1)
      throw new Error('its keys are not base64url');
    const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Inflates at most MAX_SCRIPT bytes; a stream that gives more is refused
  // without being read further.
  async function inflate(bytes) {
    const reader = new Blob([bytes]).stream()
      .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let size = 0;
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > MAX_SCRIPT) {
          reader.cancel().catch(() => {});
          throw new RangeError(`its keys inflate to more than ${MAX_SCRIPT >> 20} MiB`);
        }
        parts.push(value);
      }
    } catch (e) {
      if (e instanceof RangeError) throw e;
      throw new Error('its keys are not raw DEFLATE data');
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }

  // The moment a fragment names: null when it names none (empty, or an
  // anchor of the page); otherwise { keys, tick } or an Error saying what
  // is wrong.
  function readFragment(hash) {
    const text = hash.replace(/^#/, '');
    if (!text) return null;
    let anchor = null;
    try {
      anchor = document.getElementById(decodeURIComponent(text));
    } catch (e) {
      // A bad % escape: not an anchor of the page (and not a moment).
    }
    if (anchor) return null;
    const parts = text.split('&');
    const fields = new Map();
    for (const part of parts) {
      const eq = part.indexOf('=');
      const name = eq < 0 ? part : part.slice(0, eq);
      if (fields.has(name)) return new Error(`it gives ${name} twice`);
      fields.set(name, eq < 0 ? null : part.slice(eq + 1));
    }
    const keys = fields.get('keys');
    const tick = fields.get('tick');
    const other = [...fields.keys()].find(name => name !== 'keys' && name !== 'tick');
    if (keys === undefined) return new Error('it is not a moment of this page (no #keys=)');
    if (other !== undefined) return new Error(`it holds '${other}', which this page does not know`);
    if (keys === null) return new Error('its keys are missing');
    if (tick === undefined || tick === null) return new Error('its tick is missing');
    if (!/^\d{1,10}$/.test(tick))
      return new Error(`its tick '${tick.slice(0, 20)}' is not a tick from 0 to ${MAX_TICK}`);
    if (Number(tick) > MAX_TICK)
      return new Error(`its tick ${tick} is past ${MAX_TICK}, the furthest a run goes`);
    return { keys, tick: Number(tick) };
  }

  // The link to tick `tick` of a run with the key script `script`.
  async function linkTo(script, tick, base = location.href) {
    const url = new URL(base);
    if (url.searchParams.has('keys')) url.searchParams.delete('keys');
    url.hash = `keys=${toBase64url(await deflate(script))}&tick=${tick}`;
    return url.href;
  }

  // --- the page's parts -------------------------------------------------------

  const note = el('p', { id: 'moments-note', role: 'status' });
  const shareButton = el('button', { type: 'button', id: 'share',
                                     title: 'A link that opens the page at this tick', text: 'Share' });
  const gifButton = el('button', { type: 'button', id: 'save-gif',
                                   title: 'The run from tick 0 to the tick shown, as a GIF',
                                   text: 'Save GIF' });
  const progress = el('progress', { id: 'gif-progress', max: '1', value: '0', hidden: '',
                                    'aria-label': 'Making the GIF' });
  const linkField = el('input', { type: 'text', id: 'share-link', readonly: '',
                                  'aria-label': 'The link to this moment' });
  const copyButton = el('button', { type: 'button', id: 'copy-link', text: 'Copy' });
  const linkBox = el('div', { id: 'share-box', hidden: '' }, linkField, copyButton);
  const section = el('section', { id: 'moments', 'aria-label': 'Moments: share a link, save a GIF' },
                     el('div', { id: 'moments-bar' }, shareButton, gifButton, progress),
                     linkBox, note);

  const slider = el('input', { type: 'range', id: 'timeline', min: '0', max: '0', value: '0',
                               step: '1', 'aria-label': 'Timeline' });
  const tickOut = el('output', { id: 'timeline-tick', for: 'timeline', text: '0' });
  const stepBack = el('button', { type: 'button', id: 'step-back', title: 'One tick back, paused',
                                  text: 'Step back' });
  const timeline = el('section', { class: 'group', id: 'timeline-group' },
                      el('h3', { text: 'Timeline' }),
                      el('div', { class: 'timeline-row' },
                         el('label', { for: 'timeline', text: 'Timeline' }), slider, tickOut, stepBack));

  const tell = text => { note.textContent = text; };

  // A replay to a tick (a link, a seek) yields to the page as it goes: one
  // that takes longer than a moment shows how far it is, with a Cancel.
  const catchUpText = el('span', { id: 'catch-up-text' });
  const catchUpBar = el('progress', { id: 'catch-up-progress', max: '1', value: '0',
                                      'aria-label': 'Going to the tick' });
  const cancelButton = el('button', { type: 'button', id: 'catch-up-cancel',
                                      title: 'Stop at the tick reached, paused', text: 'Cancel' });
  const catchUpBox = el('div', { id: 'catch-up', role: 'status', hidden: '' },
                        catchUpText, catchUpBar, cancelButton);

  const makers = $('makers');
  (makers || $('bar')).after(section);
  $('screen-box').append(catchUpBox); // over the picture: nothing else moves
  const panel = $('state-panel');
  if (panel) panel.querySelector('h2').after(timeline);
  else section.append(timeline);
  const help = $('help');
  if (help) {
    help.append(el('h2', { text: 'Moments' }),
                el('p', { text: 'Share gives a link that opens this page at the tick shown, with the keys ' +
                                'played so far; it waits there, paused, until Resume. The Timeline (in the ' +
                                'state panel, or under the picture on a narrow screen) goes to any tick ' +
                                'the run has reached (Step back: one tick back); playing on replays the ' +
                                'same keys until you press one, which ' +
                                'starts a new future. Save GIF downloads the run from its start to the ' +
                                'tick shown, as i3demo --headless --record would write it.' }));
  }

  // --- the data the page started with ---------------------------------------

  let ownData = null; // [name, bytes or null], as the page first loaded it

  function dataNow() {
    const FS = Module.FS;
    return I3.DATA_FILES.map(name => {
      const path = `/data/${name}`;
      return [name, FS.analyzePath(path).exists ? FS.readFile(path) : null];
    });
  }

  const sameBytes = (a, b) => (a === null || b === null ? a === b
                                : a.length === b.length && a.every((v, i) => v === b[i]));
  const ownDataNow = () => !ownData || dataNow().every(([, bytes], i) => sameBytes(bytes, ownData[i][1]));

  function keyLog() {
    const ptr = Module._makers_log_text();
    return Module.HEAPU8.slice(ptr, ptr + Module._makers_log_size());
  }

  // --- going to a tick ------------------------------------------------------

  let seeking = false;
  let wanted = null; // a tick asked for while a seek was on its way
  let dragging = false;
  const seekStarted = { at: 0, tick: 0 };
  // How long the last seek took to show its tick, and the link's moment
  // from the start of its run (the benchmarks read them).
  const timing = { lastSeekMs: null, linkMs: null };

  function seek(tick) {
    const M = mod();
    if (!M) return;
    if (seeking) {
      wanted = tick;
      return;
    }
    seeking = true;
    seekStarted.at = performance.now();
    seekStarted.tick = M._moments_seek(tick);
    if (seekStarted.tick < 0) seeking = false;
    else I3.restart();
  }

  // Shown once a replay has taken longer than this.
  const SHOW_PROGRESS_MS = 100;
  let catchUp = null; // { target, cancelled } of the replay going on

  function catchUpProgress(ticks, target) {
    if (!catchUp) catchUp = { target, cancelled: false };
    if (catchUpBox.hidden && performance.now() - I3.timing.runStart < SHOW_PROGRESS_MS) return;
    catchUpBar.max = String(Math.max(1, target));
    catchUpBar.value = String(Math.min(ticks, target));
    const text = catchUp.cancelled ? 'Stopping…' : `Going to tick ${target}: ${ticks}…`;
    if (catchUpText.textContent !== text) catchUpText.textContent = text;
    catchUpBox.hidden = false;
  }

  function cancelCatchUp() {
    const M = mod();
    if (!M || !M._moments_catching_up()) return;
    if (catchUp) catchUp.cancelled = true;
    wanted = null;
    M._moments_cancel();
  }

  function caughtUp(ticks) {
    const stopped = catchUp && catchUp.cancelled ? catchUp : null;
    catchUp = null;
    catchUpBox.hidden = true;
    const now = performance.now();
    if (seeking) timing.lastSeekMs = now - seekStarted.at;
    else if (linkMoment !== null && timing.linkMs === null) timing.linkMs = now - I3.timing.runStart;
    seeking = false;
    if (typeof Learners === 'object') Learners.setPaused(true);
    I3.events.dispatchEvent(new CustomEvent('caughtup', { detail: { ticks } }));
    if (stopped) tell(`Stopped at tick ${ticks} on the way to tick ${stopped.target}: Resume goes on from there.`);
    if (wanted !== null) {
      const t = wanted;
      wanted = null;
      if (t !== ticks) seek(t);
    }
    show();
  }

  function show() {
    const M = mod();
    if (!M) return;
    const furthest = M._moments_furthest();
    if (String(furthest) !== slider.max) slider.max = String(furthest);
    if (!dragging && !seeking) {
      const t = String(M._ticks());
      if (slider.value !== t) slider.value = t;
      if (tickOut.textContent !== t) tickOut.textContent = t;
    }
  }

  // The timeline follows the run at the display frame after a tick passed
  // (the machine's wake tells), a run began or ended, or a seek caught up,
  // and only while it is shown (the state panel open, the tab visible): no
  // loop of its own at every display frame, and no frame asked for while
  // nothing it shows changed.
  let showWanted = false;
  const timelineShown = () => !document.hidden && !(panel && panel.hidden);
  function want() {
    if (showWanted || !timelineShown()) return;
    showWanted = true;
    requestAnimationFrame(() => {
      showWanted = false;
      show();
    });
  }
  function onWake() {
    const M = mod();
    if (M && timelineShown() && String(M._ticks()) !== tickOut.textContent) want();
  }

  slider.addEventListener('input', () => {
    tickOut.textContent = slider.value;
    seek(Number(slider.value));
  });
  slider.addEventListener('pointerdown', () => { dragging = true; });
  for (const type of ['pointerup', 'pointercancel', 'change', 'blur'])
    slider.addEventListener(type, () => { dragging = false; });
  // Moved by pointer, the timeline gives the keys back to the demo, as the
  // page's buttons do; by keyboard it keeps them, for the arrow keys.
  slider.addEventListener('pointerup', () => slider.blur());

  // A page button does its work; clicked with a pointer it gives the keys
  // back to the demo, activated from the keyboard it keeps the focus.
  const action = (button, f) => button.addEventListener('click', e => {
    f();
    if (e.detail > 0) button.blur();
  });
  action(stepBack, () => {
    const M = mod();
    if (M) seek(Math.max(0, (seeking ? Number(slider.value) : M._ticks()) - 1));
  });

  // --- the link -----------------------------------------------------------------

  let linkMoment = null; // the moment the page opened at, once reached

  async function share() {
    const M = mod();
    if (!M) return tell('The page is still loading the demo; try again in a moment.');
    const tick = M._ticks();
    let link;
    try {
      link = await linkTo(keyLog(), tick);
    } catch (e) {
      return tell(`Could not make the link (${e.message}).`);
    }
    if (link.length > MAX_LINK) {
      linkBox.hidden = true;
      return tell(`The link to tick ${tick} would be ${(link.length / 1e6).toFixed(1)} MB long, more than ` +
                  'browsers open (about 2 MB): this run has too many key changes for a link. Save keys ' +
                  'downloads them as a file instead, which Play keys (or i3demo --keys) plays.');
    }
    linkField.value = link;
    linkBox.hidden = false;
    const dir = new URLSearchParams(location.search).get('data');
    const data = dir === null ? "the demo's own data" : `the data of the folder ?data=${dir}`;
    tell(ownDataNow()
      ? `The link opens this page at tick ${tick}, with the keys played so far, on ${data}.`
      : `The link opens this page at tick ${tick}, with the keys played so far; data loaded from ` +
        `your own disk cannot travel in a link, so it plays ${data}.`);
  }

  async function copyLink() {
    linkField.select();
    try {
      await navigator.clipboard.writeText(linkField.value);
      tell('The link is on the clipboard.');
    } catch (e) {
      // Where the browser keeps the clipboard to itself, the field is
      // selected for the user to copy.
      tell('The link is selected: copy it with Ctrl+C (or the menu).');
    }
  }

  // Plays the moment of the page's fragment in the next run: the keys as
  // its script, caught up to its tick. False (and one line said) when the
  // fragment is damaged or foreign.
  async function takeFragment(hash) {
    let moment;
    try {
      moment = readFragment(hash);
    } catch (e) {
      moment = new Error(`it cannot be read (${e.message})`);
    }
    if (moment === null) return true;
    let error = moment instanceof Error ? moment : null;
    if (!error) {
      try {
        const script = await inflate(fromBase64url(moment.keys));
        const parseError = I3Makers.setScript(script, 'link');
        if (parseError) error = new Error(`its keys do not parse: ${parseError}`);
      } catch (e) {
        error = e;
      }
    }
    if (error) {
      tell(`This link cannot be played: ${error.message}; the demo runs from the start.`);
      return false;
    }
    Module._moments_catch_up(moment.tick);
    linkMoment = moment.tick;
    const both = new URLSearchParams(location.search).has('keys');
    tell(`This link plays its keys to tick ${moment.tick} and waits there, paused: Resume goes on.` +
         (both ? ' It holds both ?keys= and #keys=: the keys of #keys= play.' : ''));
    return true;
  }

  // Whether the page's address holds a moment's keys (then ?keys= is not
  // played: the fragment wins).
  const linkHasKeys = () => /(^#|&)keys(=|&|$)/.test(location.hash);

  I3.holdStart(async () => {
    live = true;
    ownData = dataNow();
    await takeFragment(location.hash);
    return true;
  });

  // A new fragment typed into the address bar plays its moment from a
  // fresh start.
  window.addEventListener('hashchange', async () => {
    if (!mod() || !linkHasKeys()) return;
    if (await takeFragment(location.hash)) I3.restart();
  });

  action(shareButton, share);
  action(copyButton, copyLink);
  linkField.addEventListener('focus', () => linkField.select());

  // --- Save GIF -------------------------------------------------------------------

  let worker = null;
  let making = null; // { resolve, reject } of the GIF being made

  function gifWorker() {
    if (worker) return worker;
    worker = new Worker('moments-worker.js');
    worker.addEventListener('message', e => {
      const m = e.data;
      if (m.type === 'progress') {
        progress.value = Math.min(m.ticks, Number(progress.max));
        return;
      }
      const job = making;
      making = null;
      if (!job) return;
      if (m.type === 'done') job.resolve(m.gif);
      else job.reject(new Error(m.message));
    });
    worker.addEventListener('error', e => {
      const job = making;
      making = null;
      worker = null;
      if (job) job.reject(new Error(e.message || 'the worker failed'));
    });
    return worker;
  }

  // The GIF of the run up to `ticks` with the key script `keys` on `files`:
  // resolves to its bytes (null when no frame was shown).
  function makeGif(files, keys, ticks) {
    if (making) return Promise.reject(new Error('a GIF is being made already'));
    return new Promise((resolve, reject) => {
      making = { resolve, reject };
      gifWorker().postMessage({ files, keys, ticks });
    });
  }


  async function saveGif() {
    const M = mod();
    if (!M) return tell('The page is still loading the demo; try again in a moment.');
    if (making) return tell('The GIF is still being made.');
    const ticks = M._ticks();
    progress.max = String(Math.max(ticks, 1));
    progress.value = 0;
    progress.hidden = false;
    // Marked, not disabled: a disabled button would lose the focus.
    gifButton.setAttribute('aria-disabled', 'true');
    tell(`Making the GIF of ticks 0 to ${ticks}…`);
    try {
      const gif = await makeGif(dataNow(), keyLog(), ticks);
      if (!gif) {
        tell('No frame was shown yet: there is no GIF to save.');
        return;
      }
      I3Makers.download(new Blob([gif], { type: 'image/gif' }), `i3demo-${ticks}.gif`);
      tell(`The run from tick 0 to tick ${ticks} is in i3demo-${ticks}.gif (${gif.length.toLocaleString('en')} bytes).`);
    } catch (e) {
      tell(`Could not make the GIF (${e.message}).`);
    } finally {
      progress.hidden = true;
      gifButton.removeAttribute('aria-disabled');
    }
  }
  action(gifButton, saveGif);

  // --- the module's hooks -------------------------------------------------------

  Module.onCaughtUp = caughtUp;
  Module.onCatchUpProgress = catchUpProgress;
  action(cancelButton, cancelCatchUp);
  for (const type of ['runtime', 'runstarted', 'runended'])
    I3.events.addEventListener(type, want);
  I3.events.addEventListener('wake', onWake);
  document.addEventListener('visibilitychange', want);
  if (panel) new MutationObserver(want).observe(panel, { attributes: true, attributeFilter: ['hidden'] });
  want();

  return { seek, share, saveGif, makeGif, linkTo, readFragment, linkHasKeys, timing,
           get seeking() { return seeking; }, get linkMoment() { return linkMoment; } };
})();
