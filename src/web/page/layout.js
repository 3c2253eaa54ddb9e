// The page's layout where CSS alone cannot keep it steady: how much room
// stays under the picture in the first screen, the player's place kept
// while it is fullscreen, the timeline's place on narrow screens, and what
// a control reveals brought into view. Loaded after the page's other
// scripts; it only moves and measures, it acts on nothing.
'use strict';

const I3Layout = (() => {
  const $ = id => document.getElementById(id);
  const body = document.body;
  const player = $('player');
  const side = $('side');
  const keys = $('touch-keys');

  // --- the room under the picture -------------------------------------------
  //
  // The picture is as large as the window allows with what must stay under
  // it in the first screen: the bar, the line that says how to play, and on
  // a touch screen the on-screen keys (on a desktop they are asked for, and
  // go below when there is no room). --chrome is that height; its width
  // does not depend on the picture, so measuring it makes no loop.
  const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  document.documentElement.classList.toggle('touch-screen', touchScreen);

  function measure() {
    // Fullscreen has a room of its own: the page's stays for its return.
    const fullscreen = document.fullscreenElement === player;
    let h = side.getBoundingClientRect().height;
    if (!touchScreen && !keys.hidden && !fullscreen) h -= keys.offsetHeight;
    const name = fullscreen ? '--fs-chrome' : '--chrome';
    const value = `${Math.ceil(Math.max(0, h))}px`;
    if (body.style.getPropertyValue(name) !== value) body.style.setProperty(name, value);
  }
  if (window.ResizeObserver) {
    const watch = new ResizeObserver(measure);
    watch.observe(side);
    watch.observe(keys);
  }
  measure();

  // --- the player's place while it is fullscreen ------------------------------
  //
  // The fullscreen player leaves the page's flow; a space of its height
  // keeps what follows where it was, so that nothing behind it jumps, nor
  // back when it returns.
  const space = document.createElement('div');
  space.id = 'player-space';
  space.setAttribute('aria-hidden', 'true');
  player.before(space);
  const fullscreenButton = $('fullscreen');
  const exitButton = $('fullscreen-exit');
  // The height is taken when Fullscreen is asked for; the space is shown
  // by the style sheet exactly while the player is fullscreen (in the same
  // frame as it leaves the flow and as it comes back).
  let keyboardFocus = false; // the player was entered from the keyboard
  fullscreenButton.addEventListener('click', e => {
    if (document.fullscreenElement) return;
    space.style.height = `${player.getBoundingClientRect().height}px`;
    keyboardFocus = e.detail === 0;
  }, true);
  document.addEventListener('fullscreenchange', () => {
    const on = document.fullscreenElement === player;
    if (on) {
      // The button that was used hides with the bar: the way out takes the
      // focus, with Pause one Tab after it.
      const at = document.activeElement;
      if (keyboardFocus && (at === fullscreenButton || at === body || !at)) exitButton.focus();
      return;
    }
    if (player.contains(document.activeElement) && getComputedStyle(document.activeElement).display === 'none')
      fullscreenButton.focus();
    else if (keyboardFocus && document.activeElement === body) fullscreenButton.focus();
    keyboardFocus = false;
  });

  // --- the timeline on narrow screens ---------------------------------------
  //
  // Where the panel stands below the player, the timeline would be scrolled
  // away from the picture it moves: there it is in the player, under the
  // bar, always shown.
  const NARROW = matchMedia('(max-width: 899px)');
  function placeTimeline() {
    const timeline = $('timeline-group');
    const panel = $('state-panel');
    if (!timeline) return;
    // Its heading is the panel's: in the player the slider's own name says
    // what it is.
    const heading = timeline.querySelector('h3');
    if (NARROW.matches) {
      if (timeline.parentElement !== side) keys.before(timeline);
      if (heading) heading.hidden = true;
    } else if (panel && timeline.parentElement !== panel) {
      panel.querySelector('h2').after(timeline);
      if (heading) heading.hidden = false;
    }
  }
  placeTimeline();
  NARROW.addEventListener('change', placeTimeline);

  // --- the panel's explanations within the screen ---------------------------
  //
  // An explanation hangs from its item's left edge; one that would run past
  // the panel's right edge (an item of the right column) hangs from its
  // right edge instead, and where neither side has its width, it takes the
  // wider side's.
  function placeExplanation(e) {
    const item = e.target.closest && e.target.closest('#state-panel .item');
    const tip = item && item.querySelector('.explain');
    if (!tip) return;
    tip.classList.remove('from-right');
    tip.style.maxWidth = '';
    const r = tip.getBoundingClientRect();
    const box = item.closest('#state-panel').getBoundingClientRect();
    const at = item.getBoundingClientRect();
    const rightRoom = Math.min(innerWidth, box.right) - at.left - 4;
    const leftRoom = at.right - Math.max(0, box.left) - 4;
    if (r.width <= rightRoom) return;
    if (leftRoom > rightRoom) tip.classList.add('from-right');
    if (r.width > Math.max(leftRoom, rightRoom)) tip.style.maxWidth = `${Math.floor(Math.max(leftRoom, rightRoom))}px`;
  }
  document.addEventListener('focusin', placeExplanation);
  document.addEventListener('mouseover', placeExplanation);

  // --- what a control reveals, brought into view ------------------------------
  //
  // A part that a control shows or fills (Share's link and its note, the
  // makers' note and the build's log, the state panel, the on-screen keys)
  // is scrolled into view when it comes within a while of a person's own
  // action; what the page says by itself at its start (a link's note) does
  // not move the page.
  const REVEALED = ['share-box', 'moments-note', 'makers-note', 'set-log', 'state-panel', 'touch-keys',
                    'gif-progress', 'set-zip'];
  const ACTION_MS = 15000;
  let actedAt = -Infinity;
  for (const type of ['click', 'change', 'drop'])
    document.addEventListener(type, () => { actedAt = performance.now(); }, true);

  const shown = e => !e.hidden && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';

  // Scrolls the window so that the rectangle spanning `els` is in view (its
  // top first, when it is taller than the window).
  function reveal(els) {
    const rects = els.filter(shown).map(e => e.getBoundingClientRect()).filter(r => r.height > 0);
    if (!rects.length) return;
    const top = Math.min(...rects.map(r => r.top));
    const bottom = Math.max(...rects.map(r => r.bottom));
    const margin = 8;
    let by = 0;
    if (bottom > innerHeight - margin) by = Math.min(bottom - innerHeight + margin, top - margin);
    if (top + by < 0) by = top - margin;
    if (Math.abs(by) >= 1) window.scrollBy({ top: by, behavior: 'instant' });
  }

  const pending = new Set();
  const changed = new MutationObserver(records => {
    if (performance.now() - actedAt > ACTION_MS) return;
    for (const r of records) {
      const target = r.target.nodeType === Node.ELEMENT_NODE ? r.target : r.target.parentElement;
      const part = REVEALED.map($).find(e => e && e.contains(target));
      if (part) pending.add(part);
    }
    if (!pending.size) return;
    const parts = [...pending];
    pending.clear();
    // Two frames on: the part is drawn where it is first, and the scroll
    // comes after, so that what the part pushed down is not seen to jump.
    requestAnimationFrame(() => requestAnimationFrame(() => reveal(parts)));
  });
  // The panel and the keys change inside at every tick: only their being
  // shown counts.
  const WHOLE = new Set(['state-panel', 'touch-keys']);
  for (const id of REVEALED) {
    const e = $(id);
    if (!e) continue;
    changed.observe(e, WHOLE.has(id) ? { attributes: true, attributeFilter: ['hidden'] }
                                     : { attributes: true, attributeFilter: ['hidden'], childList: true,
                                         characterData: true, subtree: true });
  }

  return { measure, reveal, placeTimeline };
})();
