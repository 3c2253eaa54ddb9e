// The player as people meet it: what the status line says in every state,
// a failed start shown over the picture with a way back to the demo's own
// files, fullscreen of the whole player, the run paused while the tab is
// hidden, the page's settings (scaling, keep running when hidden), Escape
// on a control, and the service worker that lets the page work offline.
// Loaded after core.js and learners.js.
'use strict';

const I3Player = (() => {
  const $ = id => document.getElementById(id);
  const status = $('status');
  const player = $('player');
  const failure = $('failure');
  const failureTitle = $('failure-title');
  const failureConsole = $('failure-console');
  const failureReason = $('failure-reason');
  const ownButton = $('own-files');
  const touchKeys = $('touch-keys');
  const fullscreenButton = $('fullscreen');
  const M = () => (I3.runtimeReady ? Module : null);

  // --- status ---------------------------------------------------------------

  // loading, running, ended, error (core.js may have said so already)
  let phase = document.body.dataset.state === 'error' ? 'error' : 'loading';
  let ended = null; // {status, ticks} of the last run's end
  let hiddenPause = null; // {ms} while the run is paused by a hidden tab
  let cameBack = null; // what the page says after the tab came back

  const waiting = () => { const m = M(); return !!m && m._web_waiting_for_key() === 1; };
  const paused = () => typeof Learners === 'object' && Learners.paused();

  // The state (body data-state) and the status line for it.
  function describe() {
    if (phase === 'loading') return ['loading', I3.loadingText()];
    if (phase === 'error') return ['error', status.textContent];
    if (phase === 'ended') {
      if (!ended || ended.status === 0) return ['ended', 'The demo ended. Run again starts it afresh.'];
      return ['ended', `The demo ended (status ${ended.status}): it could not start on these files.`];
    }
    if (hiddenPause) return ['running', 'Paused while the tab is hidden.'];
    if (paused()) return ['running', 'Paused: Resume (or P) goes on, Step (or N) moves one tick.'];
    if (waiting()) return ['running', 'The ending is over: any key ends the demo.'];
    if (cameBack) return ['running', cameBack];
    return ['running', 'Running: the keys below play the demo.'];
  }

  // Called at every wake of the machine: it touches the page only where
  // something changed.
  let keysLive = null;
  let shownWaiting = null;
  function showStatus() {
    if (phase === 'error') return; // core.js or makers.js said why
    const [state, text] = describe();
    if (document.body.dataset.state !== state) document.body.dataset.state = state;
    if (status.textContent !== text) status.textContent = text;
    const w = phase === 'running' && waiting();
    if (w !== shownWaiting) document.body.classList.toggle('waiting-key', (shownWaiting = w));
    const live = phase === 'running';
    if (live === keysLive) return;
    keysLive = live;
    for (const b of touchKeys.querySelectorAll('button')) b.disabled = !live;
  }

  // core.js sets the error state itself (data that cannot be loaded, a
  // refused ?keys=); the status line then keeps its words.
  new MutationObserver(() => {
    if (document.body.dataset.state === 'error') phase = 'error';
  }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });

  // --- a failed start, over the picture ------------------------------------

  let consoleText = '';
  let reasons = [];

  function showFailure(on) {
    failure.hidden = !on;
    document.body.classList.toggle('failed', on);
    if (!on) return;
    failureTitle.textContent = `The demo could not start (status ${ended.status})`;
    failureConsole.textContent = consoleText.trim() ? consoleText.replace(/^\n+/, '') : '';
    failureConsole.hidden = !consoleText.trim();
    failureReason.textContent = reasons.join('\n');
    failureReason.hidden = reasons.length === 0;
  }

  // The makers' note says what the last action did; one that no longer
  // holds gives way to what is true now.
  const makersNote = $('makers-note');
  const note = text => { if (makersNote) makersNote.textContent = text; };

  async function useOwnFiles() {
    ownButton.disabled = true;
    try {
      I3.installData(await I3.ownFiles());
      I3.restart();
      note("Back on the demo's own files; the demo starts again on them.");
    } catch (e) {
      failureReason.textContent = `The demo's own files could not be loaded: ${e.message}`;
      failureReason.hidden = false;
    } finally {
      ownButton.disabled = false;
    }
  }

  // --- fullscreen of the whole player ---------------------------------------

  function fullscreen(on) {
    if (on && !document.fullscreenElement && player.requestFullscreen) {
      player.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
  }
  document.addEventListener('fullscreenchange', () => {
    const on = document.fullscreenElement === player;
    document.body.classList.toggle('fullscreen', on);
    fullscreenButton.textContent = on ? 'Leave fullscreen' : 'Fullscreen';
    fullscreenButton.setAttribute('aria-pressed', String(on));
  });
  if (!document.fullscreenEnabled) fullscreenButton.hidden = true;

  // --- a hidden tab ---------------------------------------------------------

  const keepRunning = $('keep-running');
  const scalingChoice = $('scaling');

  function onVisibility() {
    const m = M();
    if (document.hidden) {
      if (!m || phase !== 'running' || keepRunning.checked || paused()) return;
      m._web_set_paused(1);
      hiddenPause = { ms: performance.now() };
    } else if (hiddenPause) {
      const seconds = Math.round((performance.now() - hiddenPause.ms) / 1000);
      hiddenPause = null;
      if (m) m._web_set_paused(0);
      cameBack = `Running again: the demo was paused for ${seconds} s while the tab was hidden ` +
                 '(Page settings can keep it running).';
      setTimeout(() => { cameBack = null; showStatus(); }, 8000);
    }
    showStatus();
  }
  document.addEventListener('visibilitychange', onVisibility);

  // --- the settings, kept in the browser ------------------------------------

  function stored(key, fallback) {
    try { return localStorage.getItem(key) ?? fallback; } catch (e) { return fallback; }
  }
  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* private mode: not kept */ }
  }
  scalingChoice.value = stored('i3demo.scaling', 'sharp') === 'nearest' ? 'nearest' : 'sharp';
  I3.setScaling(scalingChoice.value);
  scalingChoice.addEventListener('change', () => {
    I3.setScaling(scalingChoice.value);
    store('i3demo.scaling', scalingChoice.value);
  });
  keepRunning.checked = stored('i3demo.keepRunning', '0') === '1';
  keepRunning.addEventListener('change', () => store('i3demo.keepRunning', keepRunning.checked ? '1' : '0'));
  const gamepads = $('gamepads');
  gamepads.checked = stored('i3demo.gamepads', '0') === '1';
  I3.setGamepads(gamepads.checked);
  gamepads.addEventListener('change', () => {
    I3.setGamepads(gamepads.checked);
    store('i3demo.gamepads', gamepads.checked ? '1' : '0');
  });

  // --- Escape on a control ----------------------------------------------------
  //
  // While a control of the page has the focus, keys go to it; Escape there
  // gives the keys back to the demo without reaching the program (the next
  // Escape does). Taken on window in the capture phase, before core.js.
  let escapeTaken = false;
  window.addEventListener('keydown', e => {
    if (e.code !== 'Escape') return;
    const el = document.activeElement;
    if (!el || el === document.body || el === document.documentElement) return;
    if (document.fullscreenElement) return; // the browser leaves fullscreen
    e.preventDefault();
    e.stopImmediatePropagation();
    escapeTaken = true;
    el.blur();
  }, true);
  window.addEventListener('keyup', e => {
    if (e.code !== 'Escape' || !escapeTaken) return;
    escapeTaken = false;
    e.preventDefault();
    e.stopImmediatePropagation();
  }, true);

  // --- wiring -------------------------------------------------------------------

  const action = (button, f) => button.addEventListener('click', e => {
    f();
    if (e.detail > 0) button.blur();
  });
  action(fullscreenButton, () => fullscreen(!document.fullscreenElement));
  action($('fullscreen-exit'), () => fullscreen(false));
  action(ownButton, useOwnFiles);
  action($('failure-again'), () => I3.restart());
  // Run again starts without the key script that Play keys gave.
  for (const again of [$('again'), $('failure-again')]) {
    again.addEventListener('click', () => {
      if (makersNote && /^Playing .* from the start/.test(makersNote.textContent))
        note('Run again starts without the key script; Play keys plays one again.');
    });
  }

  I3.events.addEventListener('runstarted', () => {
    phase = 'running';
    ended = null;
    consoleText = '';
    reasons = [];
    showFailure(false);
    showStatus();
  });
  I3.events.addEventListener('console', e => { consoleText += e.detail; });
  I3.events.addEventListener('diagnostic', e => { reasons.push(e.detail); });
  I3.events.addEventListener('runended', e => {
    phase = 'ended';
    ended = e.detail;
    hiddenPause = null;
    showFailure(ended.status !== 0);
    showStatus();
  });
  // Cheap checks at each wake of the machine: the getch wait has no frames.
  I3.events.addEventListener('wake', () => { if (phase === 'running') showStatus(); });
  I3.events.addEventListener('controls', showStatus);
  showStatus();

  // The page, the module and the demo's data cached for a second visit
  // offline (sw.js); not where there is no worker (file:, old browsers).
  // Registered once the first frame is shown, so that its install (which
  // takes the files from the HTTP cache) never competes with the page's
  // loading. A new build's worker waits while this page is open (the page
  // keeps its own build's files); the page says so, and Reload lets the new
  // build take over and loads it. It looks for a new build when the tab
  // comes back into view, and every hour.
  const updateBox = I3.el('div', { id: 'update', role: 'status', hidden: '' },
                          I3.el('span', { text: 'A new version is ready.' }),
                          I3.el('button', { type: 'button', id: 'update-reload', text: 'Reload' }));
  $('bar').append(updateBox);
  let registration = null;
  let reloading = false;

  function announce() {
    if (registration && registration.waiting && navigator.serviceWorker.controller) updateBox.hidden = false;
  }

  async function registerWorker() {
    try {
      registration = await navigator.serviceWorker.register('sw.js');
    } catch (e) {
      registration = null;
    }
    if (!registration) return; // the page works without
    announce();
    registration.addEventListener('updatefound', () => {
      const next = registration.installing;
      if (next) next.addEventListener('statechange', announce);
    });
  }

  const checkForUpdate = () => (registration ? registration.update().catch(() => {}) : Promise.resolve());

  if (navigator.serviceWorker && location.protocol !== 'file:') {
    const afterFirstFrame = () => {
      I3.events.removeEventListener('frame', afterFirstFrame);
      registerWorker();
    };
    if (I3.timing.firstFrame !== null) registerWorker();
    else I3.events.addEventListener('frame', afterFirstFrame);
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (reloading) location.reload();
    });
    action($('update-reload'), () => {
      const waiting = registration && registration.waiting;
      if (!waiting) return location.reload();
      reloading = true;
      waiting.postMessage('take-over');
    });
    document.addEventListener('visibilitychange', () => { if (!document.hidden) checkForUpdate(); });
    setInterval(checkForUpdate, 3600 * 1000);
  }

  return { showStatus, useOwnFiles, fullscreen, checkForUpdate };
})();
