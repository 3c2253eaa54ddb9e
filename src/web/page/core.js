// The page's core: fetches the demo's data, runs the WebAssembly module
// (i3demo.js, loaded after this file), draws its screen on the canvas and
// hands it the keyboard, the on-screen keys and gamepads.
//
// Other scripts of the page build on the global I3 object:
//   I3.events         an EventTarget: 'runstarted', 'runended' (detail:
//                     {status, ticks}), 'frame', 'console' (detail: text),
//                     'diagnostic' (detail: text), 'ready'
//   I3.loadData(dir)  fetches the eight files from `dir` (relative to the
//                     page, same origin only) into the machine's /data
//   I3.restart()      ends the run, if one is going, and starts a new one on
//                     what /data holds (ticks from 0)
//   I3.installData(files)  puts [name, bytes or null] pairs into /data
//   I3.holdStart(f)   before the first run, once the data is in, awaits
//                     f(); when it gives false the run does not start
//   I3.module         the emscripten Module (Module._ticks(), ...)
//   I3.runtimeReady   true once the module's runtime can be called
//   I3.ownFiles()     the demo's own set as the page first loaded it
//   I3.setScaling(m)  'sharp' (the default) or 'nearest'
//
// More events: 'runtime' (the module can be called), 'wake' (the machine
// woke in its wait: a tick, a key or a poll; handlers must be quick and
// must not call the module's run).
//
// Time: the program runs in its own waits (emscripten_sleep); the page does
// nothing between them but answer events. The page only forwards what the
// browser reports (a key's code, an on-screen key's PC key, each pad's
// buttons and axes at every poll); the module's live-input path decides
// what they play and when: at the start of the next timer tick, an
// on-screen key or pad button let go before it held for that tick.
'use strict';

var Module; // emscripten's, global: i3demo.js fills it in

const I3 = (() => {
  const DATA_FILES = I3_DATA_FILES; // data_files.js, made by the build
  const DATA_DIR = '/data';

  const $ = id => document.getElementById(id);
  // The picture: the VGA's 320 x 200 as the DAC shows it (Screenshot and the
  // tests read it). The view shows it scaled: see showPicture.
  const canvas = $('screen');
  const ctx = canvas.getContext('2d', { alpha: false });
  const picture = ctx.createImageData(320, 200);
  const view = $('view');
  const viewCtx = view.getContext('2d', { alpha: false });
  const consoleOut = $('console');
  const status = $('status');
  const again = $('again');
  const touchKeys = $('touch-keys');
  const touchToggle = $('touch-toggle');
  const events = new EventTarget();
  // performance.now() at the first frame and at the start of the last run.
  const timing = { firstFrame: null, runStart: null };
  let started = false;
  let runtimeIsReady = false;
  let ownSet = null; // [name, bytes or null] of the page's first load
  const emit = (type, detail) => events.dispatchEvent(new CustomEvent(type, { detail }));

  function setState(state, text) {
    document.body.dataset.state = state;
    status.textContent = text;
  }

  // --- data -------------------------------------------------------------

  // The folder `dir` names, relative to the page; only on the page's origin.
  function dataFolder(dir) {
    const url = new URL(dir.endsWith('/') ? dir : dir + '/', location.href);
    if (url.origin !== location.origin)
      throw new Error(`the data folder must be on this page's site, not ${url.origin}`);
    return url;
  }

  // The most the page reads of a file: a key script as the native --keys
  // takes it, and a data file far larger than any back.pcx or act (the
  // program reads 64 KiB of an act, and a PCX only until the screen is full).
  const MAX_KEYS_BYTES = 16 << 20;
  const MAX_DATA_BYTES = 16 << 20;

  // The body of `response`, refused past `limit` bytes: by the length it
  // announces, before anything is read, and while it streams (a length may
  // be missing, or be that of a compressed body). `tooLarge` makes the error.
  async function readBounded(response, limit, tooLarge) {
    const announced = Number(response.headers.get('Content-Length'));
    if (announced > limit) {
      if (response.body) response.body.cancel().catch(() => {});
      throw tooLarge();
    }
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        throw tooLarge();
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  const tooLargeData = name => () =>
    new Error(`${name} holds more than ${MAX_DATA_BYTES >> 20} MiB, more than the page reads`);

  // A file chosen or dropped, whose size is known before it is read.
  async function readFileBounded(file, limit, tooLarge) {
    if (file.size > limit) throw tooLarge();
    return new Uint8Array(await file.arrayBuffer());
  }

  // A fetch of `url` (on the page's site) that follows no redirect: the
  // site could send it to another. `what` names it in the error.
  async function fetchHere(url, options, what) {
    const response = await fetch(url, { ...options, redirect: 'manual' });
    if (response.type === 'opaqueredirect' || (response.status >= 300 && response.status < 400))
      throw new Error(`${what} is redirected elsewhere; the page follows no redirect`);
    return response;
  }

  // The eight files, a 404 as a missing file (null).
  // A folder other than the page's own (?data=) is always fetched from the
  // site, never from a cache: 'no-store' also tells the page's service
  // worker to pass it through; and a redirect is refused, not followed.
  async function fetchData(dir, own = false) {
    const folder = dataFolder(dir);
    return Promise.all(DATA_FILES.map(async name => {
      const url = new URL(name, folder);
      const response = own ? await fetch(url, { credentials: 'same-origin' })
                           : await fetchHere(url, { credentials: 'same-origin', cache: 'no-store' }, name);
      if (response.status === 404) return [name, null];
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      return [name, await readBounded(response, MAX_DATA_BYTES, tooLargeData(name))];
    }));
  }

  function installData(files) {
    const FS = Module.FS;
    if (!FS.analyzePath(DATA_DIR).exists) FS.mkdir(DATA_DIR);
    for (const [name, bytes] of files) {
      const path = `${DATA_DIR}/${name}`;
      if (FS.analyzePath(path).exists) FS.unlink(path);
      if (bytes) FS.writeFile(path, bytes);
    }
  }

  let runtimeReady;
  const runtime = new Promise(resolve => { runtimeReady = resolve; });

  async function loadData(dir, own = false) {
    const files = await fetchData(dir, own);
    await runtime;
    installData(files);
    return files;
  }

  function restart() {
    consoleOut.textContent = '';
    clearPicture();
    again.hidden = true;
    if (!started) {
      started = true;
      Module.callMain([]);
    } else {
      Module._web_restart();
    }
  }

  // --- the screen -------------------------------------------------------

  // The module calls this only when the picture changed (video memory or
  // the DAC), with the rectangle that holds every changed pixel: only that
  // is put into the picture and drawn on the view.
  function drawFrame(ptr, x = 0, y = 0, w = 320, h = 200) {
    const from = y * 320 * 4;
    const to = (y + h) * 320 * 4;
    picture.data.set(Module.HEAPU8.subarray(ptr + from, ptr + to), from);
    ctx.putImageData(picture, 0, 0, x, y, w, h);
    showPicture(x, y, w, h);
    if (timing.firstFrame === null) timing.firstFrame = performance.now();
    emit('frame');
  }

  // A new run starts on a black screen: nothing of the last run's picture
  // stays (a run that fails at start-up never draws).
  function clearPicture() {
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, 320, 200);
    picture.data.fill(0);
    showPicture();
  }

  // Scaling, as the window does it. 'sharp': each pixel blown up by the
  // largest whole factor that fits the view's size in device pixels (the
  // view's backing store), then the browser's linear filter takes it to the
  // final size, so only the edges between pixels blend. 'nearest': the
  // 320 x 200 picture in plain blocks (CSS pixelated).
  let scaling = 'sharp';
  let factors = [1, 1];

  function fitView() {
    const r = view.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const next = scaling === 'sharp'
      ? [Math.max(1, Math.floor((r.width * dpr) / 320)), Math.max(1, Math.floor((r.height * dpr) / 200))]
      : [1, 1];
    view.classList.toggle('nearest', scaling !== 'sharp');
    if (next[0] === factors[0] && next[1] === factors[1] && view.width === 320 * next[0]) return;
    factors = next;
    view.width = 320 * factors[0];
    view.height = 200 * factors[1];
    showPicture();
  }

  // The picture, or its rectangle (x, y, w, h), on the view: whole factors
  // across and down, so a rectangle lands on whole device pixels.
  function showPicture(x = 0, y = 0, w = 320, h = 200) {
    const fx = view.width / 320;
    const fy = view.height / 200;
    viewCtx.imageSmoothingEnabled = false;
    viewCtx.drawImage(canvas, x, y, w, h, x * fx, y * fy, w * fx, h * fy);
  }

  function setScaling(mode) {
    if (mode !== 'sharp' && mode !== 'nearest') return;
    scaling = mode;
    fitView();
  }
  if (window.ResizeObserver) new ResizeObserver(fitView).observe(view);
  window.addEventListener('resize', fitView);

  // --- keys -------------------------------------------------------------

  // Writes `text` (ASCII) into the module's key buffer.
  function putText(text) {
    const ptr = Module._web_text();
    const heap = Module.HEAPU8;
    const n = Math.min(text.length, 63);
    for (let i = 0; i < n; ++i) heap[ptr + i] = text.charCodeAt(i) & 0x7f;
    heap[ptr + n] = 0;
  }

  const ready = () => started && Module._web_text !== undefined;

  // A control of the page (button, file chooser, select, an item of the
  // state panel) has the keys.
  function controlHasFocus() {
    const el = document.activeElement;
    return !!el && el !== document.body && el !== document.documentElement;
  }

  function onKey(e, down) {
    if (!ready() || controlHasFocus()) return;
    if (down && (e.code === 'Tab' || e.ctrlKey || e.altKey || e.metaKey)) return;
    putText(e.code);
    if (e.repeat) {
      // The emulated keyboard repeats held keys itself.
      if (Module._web_key_known()) e.preventDefault();
      return;
    }
    if (Module._web_key(down ? 1 : 0)) e.preventDefault();
  }
  window.addEventListener('keydown', e => onKey(e, true));
  window.addEventListener('keyup', e => onKey(e, false));

  function releaseAll() {
    for (const held of heldButtons.values()) held.clear();
    for (const b of touchKeys.querySelectorAll('button')) b.classList.remove('held');
    if (ready()) Module._web_release_all();
  }
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // --- on-screen keys (pointer events) ----------------------------------

  const heldButtons = new Map(); // button -> Set of pointer ids holding it
  for (const button of touchKeys.querySelectorAll('button[data-key]')) {
    const held = new Set();
    heldButtons.set(button, held);
    const send = down => {
      if (!ready()) return;
      putText(button.dataset.key);
      Module._web_button(down ? 1 : 0);
    };
    button.addEventListener('pointerdown', e => {
      e.preventDefault(); // no focus, no text selection
      // A touch captures its pointer; without it, leaving the button lets go.
      try { button.releasePointerCapture(e.pointerId); } catch (err) { /* not a live pointer */ }
      if (held.has(e.pointerId)) return;
      held.add(e.pointerId);
      button.classList.add('held');
      if (held.size === 1) send(true);
    });
    const up = e => {
      if (!held.delete(e.pointerId)) return;
      if (held.size === 0) {
        button.classList.remove('held');
        send(false);
      }
    };
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(type, up);
    button.addEventListener('contextmenu', e => e.preventDefault());
  }

  function showTouchKeys(on) {
    touchKeys.hidden = !on;
    document.body.classList.toggle('touch-keys', on);
    touchToggle.setAttribute('aria-pressed', String(on));
  }
  const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  showTouchKeys(touchScreen);

  // A page button does its work; clicked with a pointer it gives the keys
  // back to the demo, activated from the keyboard it keeps the focus.
  function action(button, f) {
    button.addEventListener('click', e => {
      f();
      if (e.detail > 0) button.blur();
    });
  }
  action(touchToggle, () => showTouchKeys(touchKeys.hidden));
  action(again, restart);

  // --- time while a finger is down ----------------------------------------
  //
  // While a touch is down, Chromium holds timer tasks back (it keeps the
  // main thread free for a scroll that may follow), so a wait that sleeps
  // on setTimeout would deliver no tick until the finger is lifted, and a
  // tap's press and release would reach the program in the same tick.
  // Animation frames still come then: while a touch is down, the wait's
  // end is also checked at every frame.
  const touches = new Set(); // pointer ids of the touches down
  let sleeper = null; // { at, wake } of the machine's current sleep
  let watching = false;

  function watchFrames() {
    if (watching) return;
    watching = true;
    const frame = () => {
      if (sleeper && performance.now() >= sleeper.at) sleeper.wake();
      if (touches.size > 0) requestAnimationFrame(frame);
      else watching = false;
    };
    requestAnimationFrame(frame);
  }
  document.addEventListener('pointerdown', e => {
    if (e.pointerType !== 'touch') return;
    touches.add(e.pointerId);
    watchFrames();
  }, true);
  for (const type of ['pointerup', 'pointercancel'])
    document.addEventListener(type, e => touches.delete(e.pointerId), true);
  window.addEventListener('blur', () => touches.clear());

  // The machine's sleep (page_sleep): a promise that resolves after `ms`.
  function sleep(ms) {
    return new Promise(resolve => {
      const me = { at: performance.now() + ms, wake: null };
      const timer = setTimeout(() => me.wake(), ms);
      me.wake = () => {
        clearTimeout(timer);
        if (sleeper === me) sleeper = null;
        resolve();
      };
      sleeper = me;
      if (touches.size > 0) watchFrames();
    });
  }

  // --- gamepads ------------------------------------------------------------
  //
  // Nothing of them runs until gamepads are turned on (Page settings,
  // I3.setGamepads): in Chromium even a gamepadconnected listener starts
  // the browser's own polling of the pads, about 1 % of a core. Turned on,
  // the page waits for the browser to say a pad is there (gamepadconnected,
  // at a pad's first press on the page; or one it already shows); from
  // then on, until the last pad is gone, the pads are polled at every
  // display frame (a 30 ms press spans one at 60 Hz) and at every wake of
  // the machine's wait (a hidden tab has no frames).
  const pads = new Set(); // indices of the pads the browser said are there
  let padsPolled = false;
  let padsOn = false;

  function padFrame() {
    if (!padsPolled) return;
    if (ready()) pollGamepads();
    requestAnimationFrame(padFrame);
  }
  function padsPoll(on) {
    if (on === padsPolled) return;
    if (!on && ready()) pollGamepads(); // the module lets go of what the pads held
    padsPolled = on;
    if (runtimeIsReady) Module._web_pads_in_use(on ? 1 : 0);
    if (on) requestAnimationFrame(padFrame);
  }
  function padConnected(e) {
    pads.add(e.gamepad ? e.gamepad.index : -1);
    padsPoll(true);
  }
  function padGone(e) {
    pads.delete(e.gamepad ? e.gamepad.index : -1);
    if (pads.size === 0) padsPoll(false);
  }
  function setGamepads(on) {
    on = !!on;
    if (on === padsOn) return;
    padsOn = on;
    if (on) {
      window.addEventListener('gamepadconnected', padConnected);
      window.addEventListener('gamepaddisconnected', padGone);
      let shown = [];
      try { shown = Array.from((navigator.getGamepads && navigator.getGamepads()) || []); } catch (e) { /* none */ }
      for (const pad of shown) if (pad && pad.connected) padConnected({ gamepad: pad });
    } else {
      window.removeEventListener('gamepadconnected', padConnected);
      window.removeEventListener('gamepaddisconnected', padGone);
      pads.clear();
      padsPoll(false);
    }
  }

  // Every connected pad's buttons and axes as they stand; the module sees
  // what changed, what each plays, the stick's dead zone and a pad gone.
  function pollGamepads() {
    if (!navigator.getGamepads) return;
    let pads;
    try { pads = navigator.getGamepads(); } catch (e) { return; }
    Module._web_pads_begin();
    for (const pad of pads || []) {
      if (!pad || !pad.connected) continue;
      const buttons = pad.buttons || [];
      for (let i = 0; i < buttons.length; ++i)
        if (buttons[i]) Module._web_pad_button(pad.index, i, buttons[i].pressed ? 1 : 0,
                                               Number(buttons[i].value) || 0);
      const axes = pad.axes || [];
      for (let i = 0; i < axes.length; ++i) Module._web_pad_axis(pad.index, i, Number(axes[i]) || 0);
    }
    Module._web_pads_end();
  }

  // --- the module ---------------------------------------------------------

  // The status line while the module comes: how much of it has.
  const compiling = typeof I3_MODULE === 'object' ? I3_MODULE : null;
  function loadingText() {
    if (!compiling || compiling.loaded === 0) return 'Loading the demo…';
    if (compiling.total > 0 && compiling.loaded < compiling.total)
      return `Loading the demo… ${Math.floor((100 * compiling.loaded) / compiling.total)} %`;
    if (compiling.total > 0) return 'Loading the demo… starting';
    return `Loading the demo… ${Math.round(compiling.loaded / 1024)} KB`;
  }
  if (compiling) {
    compiling.onprogress = () => {
      if (document.body.dataset.state !== 'loading') return;
      const text = loadingText();
      if (status.textContent !== text) status.textContent = text;
    };
  }

  Module = {
    noInitialRun: true,
    // The module compiled from the page's head, as it arrived.
    ...(compiling && {
      instantiateWasm: (imports, receive) => {
        compiling.compiled
          .then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)))
          .catch(e => setState('error', `The demo could not be loaded: ${e.message}`));
        return {};
      },
    }),
    print: text => console.log(text),
    printErr: text => console.warn(text),
    onRuntimeInitialized: () => {
      runtimeIsReady = true;
      if (padsPolled) Module._web_pads_in_use(1);
      runtimeReady();
      emit('runtime');
    },
    sleep,
    wakeSleep: () => { if (sleeper) sleeper.wake(); },
    onFrame: drawFrame,
    onConsole: text => {
      consoleOut.textContent += text;
      emit('console', text);
    },
    onDiagnostic: text => {
      console.warn(`i3demo: ${text}`);
      emit('diagnostic', text);
    },
    onWake: () => {
      if (padsPolled) pollGamepads();
      emit('wake');
    },
    onRunStarted: () => {
      timing.runStart = performance.now();
      setState('running', 'Running: the keys below play the demo.');
      emit('runstarted');
    },
    onRunEnded: (status, ticks) => {
      setState('ended', status === 0 ? 'The demo ended.' : `The demo ended (status ${status}).`);
      again.hidden = false;
      emit('runended', { status, ticks });
    },
    onAbort: what => setState('error', `The demo stopped: ${what}`),
  };

  const startHolds = [];

  // The data named by ?data=DIR, or the page's own folder.
  async function start() {
    const dir = new URLSearchParams(location.search).get('data') || '.';
    try {
      const files = await loadData(dir, dir === '.');
      // The demo's own set (for "Use the demo's own files"): the page's own
      // folder, fetched again when the first load came from another.
      ownSet = dir === '.' ? files : null;
    } catch (e) {
      setState('error', `Could not load the demo's data: ${e.message}`);
      return;
    }
    // A hold that fails in a way of its own (it should say why and answer
    // false) does not keep the demo on "Loading": the run starts.
    for (const hold of startHolds) {
      let go = true;
      try {
        go = await hold();
      } catch (e) {
        console.warn(`i3demo: before the run: ${e && e.message}`);
      }
      if (!go) return;
    }
    emit('ready');
    restart();
  }
  start();
  fitView();

  // An element with its attributes (`class`, `text` for its text) and
  // children, for the page's scripts that build their parts.
  const el = (tag, props = {}, ...children) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === 'class') e.className = v;
      else if (k === 'text') e.textContent = v;
      else e.setAttribute(k, v);
    }
    for (const c of children) e.append(c);
    return e;
  };

  // The demo's own eight files, as the page first loaded them (fetched from
  // the page's folder when the page was opened on another).
  async function ownFiles() {
    if (!ownSet) ownSet = await fetchData('.', true);
    return ownSet;
  }

  return { events, loadData, installData, restart, timing, get module() { return Module; },
           get runtimeReady() { return runtimeIsReady; }, ownFiles, setScaling,
           get scaling() { return scaling; }, drawFrame, setState, DATA_FILES,
           holdStart: f => startHolds.push(f), el, loadingText, setGamepads,
           get gamepads() { return padsOn; },
           MAX_KEYS_BYTES, MAX_DATA_BYTES, readBounded, readFileBounded, tooLargeData, fetchHere };
})();
