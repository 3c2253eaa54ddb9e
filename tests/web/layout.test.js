// The page's layout as a person meets it, on the real clock, at desktop and
// phone sizes: controls keep their place when they change state (the
// Layout Instability API's entries), what a control reveals comes into
// view, the panel's explanations are drawn over what follows, the focus
// stays on a button activated from the keyboard, and a desktop's first
// screen says how to play.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const sleep = ms => new Promise(r => setTimeout(r, ms));
const AXE = require.resolve('axe-core/axe.min.js');

let server;
let browser;

// The demo's data without z1.act, as ?data=fixtures/nozone/: a failed start.
before(async () => ({ server, browser } = await h.start({ nozone: h.dataWithout('z1.act') })));
after(() => h.stop({ server, browser }));

// Every layout-shift entry from the page's start, with what moved.
const WATCH_SHIFTS = () => {
  window.layoutShifts = [];
  new PerformanceObserver(list => {
    for (const e of list.getEntries()) {
      window.layoutShifts.push({
        value: e.value,
        moved: e.sources.map(s => `${s.node ? s.node.id || s.node.className || s.node.nodeName : '?'} ` +
                                  `${Math.round(s.previousRect.x)},${Math.round(s.previousRect.y)} -> ` +
                                  `${Math.round(s.currentRect.x)},${Math.round(s.currentRect.y)}`),
      });
    }
  }).observe({ type: 'layout-shift', buffered: true });
};
const takeShifts = page => page.evaluate(() => window.layoutShifts.splice(0));

const SIZES = [
  { name: '1280x800', viewport: { width: 1280, height: 800 }, touch: false },
  { name: '1366x768', viewport: { width: 1366, height: 768 }, touch: false },
  { name: '1920x1080', viewport: { width: 1920, height: 1080 }, touch: false },
  { name: '360x640', viewport: { width: 360, height: 640 }, touch: true },
  { name: '740x360', viewport: { width: 740, height: 360 }, touch: true },
];

async function open(size, options = {}) {
  return h.openPage(browser, server, { realTime: true, viewport: size.viewport, hasTouch: size.touch,
                                       isMobile: size.touch, init: WATCH_SHIFTS, ...options });
}

// A tap on a touch screen, a click elsewhere.
const press = (s, size, selector) => (size.touch ? s.page.tap(selector) : s.page.click(selector));

// The rectangle of `selector`, and whether it is wholly in the viewport.
const inView = (page, selector) => page.evaluate(sel => {
  const r = document.querySelector(sel).getBoundingClientRect();
  return { inside: r.width > 0 && r.height > 0 && r.top >= -0.5 && r.left >= -0.5 &&
                   r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5,
           rect: [r.left, r.top, r.right, r.bottom].map(Math.round) };
}, selector);

const shot = (page, name) => {
  fs.mkdirSync(h.OUT, { recursive: true });
  return page.screenshot({ path: path.join(h.OUT, `layout-${name}.png`) });
};

for (const size of SIZES) {
  test(`at ${size.name}: no control moves when Pause, Resume, Step, the panel, fullscreen or Share is used; what they reveal is in view`, async () => {
    const s = await open(size);
    try {
      await h.waitRunning(s.page);
      await sleep(1000);
      await takeShifts(s.page); // the page's own start
      if (size.touch) {
        // On a phone the timeline is in the first screen with the picture:
        // scrubbing it hides nothing.
        for (const sel of ['#timeline', '#step-back', '#screen-box']) {
          const seen = await inView(s.page, sel);
          assert.ok(seen.inside, `${sel} in the first screen: ${seen.rect}`);
        }
      }
      // Each from the page's first screen (a person's own scroll back to the
      // top between them is not a shift).
      for (const [what, selector] of [['Pause', '#pause'], ['Resume', '#pause'], ['Step', '#step'],
                                      ['Step', '#step'], ['Resume', '#pause'],
                                      ['the panel', '#state-toggle'], ['the panel again', '#state-toggle']]) {
        await s.page.evaluate(() => scrollTo(0, 0));
        await sleep(200);
        await takeShifts(s.page);
        await press(s, size, selector);
        await sleep(500);
        assert.deepEqual(await takeShifts(s.page), [], `${what} moves nothing`);
        if (what === 'Pause') await shot(s.page, `${size.name}-paused`);
        if (what === 'the panel' && size.viewport.width < 900) {
          // Opened below the player, its start comes into view.
          assert.equal(await s.page.isVisible('#state-panel'), true);
          const seen = await inView(s.page, '#state-title');
          assert.ok(seen.inside, `the panel's heading in view: ${seen.rect}`);
        }
      }
      assert.equal(await s.page.evaluate(() => Learners.paused()), false, 'running again');

      // Fullscreen: nothing behind it moves; the way out and Pause one Tab
      // apart, clear of the keys; the timeline in the player on phones.
      await s.page.evaluate(() => scrollTo(0, 0));
      await sleep(200);
      await takeShifts(s.page);
      await s.page.focus('#fullscreen');
      await s.page.keyboard.press('Enter');
      await h.until(s.page, () => document.fullscreenElement !== null, null, 'fullscreen');
      await sleep(500);
      assert.deepEqual(await takeShifts(s.page), [], 'entering fullscreen moves nothing');
      const fsSeen = await s.page.evaluate(() => {
        const r = e => e.getBoundingClientRect();
        const exit = r(document.getElementById('fullscreen-exit'));
        const pause = r(document.getElementById('pause'));
        const keys = [...document.querySelectorAll('#touch-keys button')].filter(b => b.offsetParent)
          .map(b => r(b));
        const gap = (a, b) => Math.max(b.top - a.bottom, a.top - b.bottom, b.left - a.right, a.left - b.right);
        return { focus: document.activeElement.id, exit: [exit.width, exit.bottom], pause: pause.width,
                 nearestKey: keys.length ? Math.min(...keys.map(k => Math.min(gap(exit, k), gap(pause, k)))) : null };
      });
      assert.equal(fsSeen.focus, 'fullscreen-exit', 'the way out has the focus');
      assert.ok(fsSeen.exit[0] > 0 && fsSeen.pause > 0, 'Leave fullscreen and Pause shown');
      await s.page.keyboard.press('Tab');
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'pause', 'Pause one Tab away');
      if (fsSeen.nearestKey !== null) assert.ok(fsSeen.nearestKey >= 24, `clear of the keys: ${fsSeen.nearestKey} px`);
      if (size.touch) {
        assert.equal(await s.page.evaluate(() => document.getElementById('player')
          .contains(document.getElementById('timeline'))), true, 'the timeline in the player');
        await shot(s.page, `${size.name}-fullscreen`);
      }
      await s.page.keyboard.press('Shift+Tab');
      await s.page.keyboard.press('Enter');
      await h.until(s.page, () => document.fullscreenElement === null, null, 'leaving fullscreen');
      await sleep(300);
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'fullscreen',
                   'the focus back on Fullscreen');
      await s.page.keyboard.press('Escape');

      // Share: the link, Copy and the note come into view, and what follows
      // them does not move.
      await s.page.locator('#share').scrollIntoViewIfNeeded();
      await sleep(300);
      await takeShifts(s.page);
      await press(s, size, '#share');
      await h.until(s.page, () => document.getElementById('share-link').value !== '', null, 'the link');
      await sleep(500);
      assert.deepEqual(await takeShifts(s.page), [], 'Share moves nothing');
      for (const sel of ['#share-link', '#copy-link', '#moments-note']) {
        const seen = await inView(s.page, sel);
        assert.ok(seen.inside, `${sel} in view: ${seen.rect}`);
      }
      await shot(s.page, `${size.name}-share`);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  });
}

test('the panel\'s explanations are drawn over what follows them; long values keep their line', async () => {
  for (const size of [SIZES[0], SIZES[3], SIZES[4]]) {
    const s = await open(size);
    try {
      await h.waitRunning(s.page);
      if (await s.page.isHidden('#state-panel')) await press(s, size, '#state-toggle');
      // Some port 60h bytes, grey keys among them.
      for (const key of ['ArrowLeft', 'ArrowRight', 'Numpad5', 'ArrowLeft', 'ArrowRight']) {
        await s.page.keyboard.down(key);
        await sleep(80);
        await s.page.keyboard.up(key);
      }
      await sleep(400);
      const ids = await s.page.$$eval('#state-panel .item', els => els.map(e => e.dataset.item));
      assert.ok(ids.length >= 18);
      // A mouse resting over another group (its heading: no explanation of
      // its own) while the items are focused one by one.
      if (!size.touch) await s.page.hover('#state-panel section.group:has([data-item="keys"]) h3');
      const covered = [];
      for (const id of ids) {
        await s.page.focus(`[data-item="${id}"]`);
        await s.page.evaluate(i => document.getElementById(`explain-${i}`).scrollIntoView({ block: 'nearest' }), id);
        const bad = await s.page.evaluate(i => {
          const tip = document.getElementById(`explain-${i}`);
          const r = tip.getBoundingClientRect();
          const out = [];
          if (r.left < 0 || r.right > innerWidth) out.push(`past the screen's side: ${Math.round(r.left)}..${Math.round(r.right)}`);
          for (const [fx, fy] of [[0.1, 0.2], [0.5, 0.5], [0.9, 0.8], [0.1, 0.8], [0.9, 0.2]]) {
            const x = r.left + fx * r.width;
            const y = r.top + fy * r.height;
            if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
            const at = document.elementFromPoint(x, y);
            if (!at || !tip.contains(at)) out.push(`${Math.round(x)},${Math.round(y)}: ${at && (at.id || at.className)}`);
          }
          return out;
        }, id);
        if (bad.length) covered.push(`${id}: ${bad.join('; ')}`);
      }
      assert.deepEqual(covered, [], `at ${size.name}`);
      // axe-core with an explanation shown (the first item's, over the
      // group that follows).
      await s.page.focus('[data-item="ticks"]');
      await s.page.addScriptTag({ path: AXE });
      const result = await s.page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(result.violations.map(v => `${v.id}: ${v.nodes.map(n => n.target).join(', ')}`), [],
                       `axe at ${size.name}`);
      const lines = await s.page.evaluate(() => ['port60', 'bios_ticks'].map(id => {
        const v = document.querySelector(`[data-value="${id}"]`);
        return [id, v.getClientRects().length, Math.round(v.getBoundingClientRect().height),
                Math.round(parseFloat(getComputedStyle(v).lineHeight) || 20), v.scrollWidth - v.clientWidth,
                v.textContent.split(' ').length];
      }));
      for (const [id, boxes, height, line, cut, words] of lines) {
        assert.ok(boxes === 1 && height <= line * 1.5, `${id} on one line at ${size.name}: ${height} px`);
        assert.ok(cut <= 1, `${id} whole at ${size.name} (${words} words, ${cut} px cut)`);
      }
      if (size.touch) {
        assert.equal(await s.page.$eval('#touch-keys', e => getComputedStyle(e).webkitTapHighlightColor),
                     'rgba(0, 0, 0, 0)', 'no tap highlight on the keys');
      }
      await shot(s.page, `${size.name}-explained`);
    } finally {
      await s.context.close();
    }
  }
});

test('a button activated from the keyboard keeps the focus', async () => {
  const s = await open(SIZES[0]);
  try {
    await h.waitRunning(s.page);
    s.page.on('filechooser', chooser => chooser.setFiles([]).catch(() => {}));
    for (const id of ['pause', 'step', 'step-back', 'load-files', 'load-folder', 'play-keys', 'save-keys',
                      'screenshot', 'make-set', 'set-palette', 'share', 'save-gif', 'pause']) {
      await s.page.focus(`#${id}`);
      await s.page.keyboard.press('Enter');
      await sleep(id === 'save-gif' ? 1500 : 300);
      assert.equal(await s.page.evaluate(() => document.activeElement.id), id, `${id} keeps the focus`);
    }
  } finally {
    await s.context.close();
  }
});

test('a desktop\'s first screen says how to play, the bar within it, running and paused, panel open or not', async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1024, height: 768 }, { width: 1366, height: 768 },
                          { width: 1440, height: 900 }, { width: 1920, height: 1080 }]) {
    const s = await open({ viewport, touch: false });
    try {
      await h.waitRunning(s.page);
      for (const state of ['running', 'paused', 'panel closed', 'panel closed, running']) {
        if (state === 'paused' || state === 'panel closed, running') await s.page.click('#pause');
        if (state === 'panel closed') await s.page.click('#state-toggle');
        await sleep(300);
        const where = `${viewport.width} x ${viewport.height}, ${state}`;
        for (const sel of ['#how', '#bar', '#status', '#state-toggle', '#screen-box']) {
          const seen = await inView(s.page, sel);
          assert.ok(seen.inside, `${sel} in the first screen at ${where}: ${seen.rect}`);
        }
        assert.match(await s.page.textContent('#how'), /jump.*walk.*punch.*push.*Esc/s);
      }
      if (viewport.width === 1280) await shot(s.page, '1280x800-first-screen');
    } finally {
      await s.context.close();
    }
  }
});

test('a failed start shows one Run again; after the demo\'s own files the note says so', async () => {
  const s = await open(SIZES[0], { query: '?data=fixtures/nozone/' });
  try {
    await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the failed start');
    await sleep(200);
    assert.equal(await s.page.getByRole('button', { name: 'Run again', exact: true }).count(), 1,
                 'one Run again, for screen readers too');
    assert.equal(await s.page.locator('button:visible', { hasText: 'Run again' }).count(), 1,
                 'one Run again in sight');
    await s.page.evaluate(() => { document.getElementById('makers-note').textContent = 'Loaded your back.pcx, z0.act; the demo starts again on them.'; });
    await s.page.click('#own-files');
    await h.until(s.page, () => document.body.dataset.state === 'running', null, 'the own files running');
    const note = await s.page.textContent('#makers-note');
    assert.doesNotMatch(note, /Loaded your/);
    assert.match(note, /demo's own files/);
  } finally {
    await s.context.close();
  }
});
