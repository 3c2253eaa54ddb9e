// The page as people meet it, mostly on the real clock: the state panel
// fills in, taps count, fullscreen keeps the keys, a failed start is shown
// where the eye is, the status says what is going on, keyboard and screen
// readers find their way (axe-core), the run pauses in a hidden tab, and a
// second visit plays offline.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const AXE = require.resolve('axe-core/axe.min.js');
const sleep = ms => new Promise(r => setTimeout(r, ms));

let server;
let browser;

before(async () => ({ server, browser } = await h.start()));

after(() => h.stop({ server, browser }));

// A session that also collects the console's errors and warnings and every
// answer of 400 or more.
async function open(options = {}) {
  const s = await h.openPage(browser, server, { realTime: true, ...options });
  return s;
}

// Everything the page logs as an error or a warning, and every failed
// request, from the moment the page is opened (the page is opened by
// `open` after these listeners are set up on a blank page).
async function openWatched(options = {}) {
  // As a user's browser: the page's service worker too.
  const context = await browser.newContext({ viewport: options.viewport || { width: 1280, height: 800 },
                                             hasTouch: !!options.hasTouch,
                                             serviceWorkers: 'allow' });
  await context.route('**/*', route => {
    const host = new URL(route.request().url()).hostname;
    return host === '127.0.0.1' ? route.continue() : route.abort();
  });
  const page = await context.newPage();
  const logged = [];
  page.on('console', m => { if (m.type() === 'error' || m.type() === 'warning') logged.push(m.text()); });
  page.on('pageerror', e => logged.push(String(e)));
  page.on('response', r => { if (r.status() >= 400) logged.push(`${r.status()} ${r.url()}`); });
  await page.goto(server.url + 'index.html' + (options.query || ''));
  return { context, page, logged };
}

const state = page => page.evaluate(() => {
  const ptr = Module._web_state();
  let end = ptr;
  while (Module.HEAPU8[end]) ++end;
  return JSON.parse(new TextDecoder().decode(Module.HEAPU8.subarray(ptr, end)));
});

// Waits (real time) until `f(state)` holds.
async function untilState(page, f, what, ms = 5000) {
  const end = Date.now() + ms;
  for (;;) {
    const s = await state(page);
    if (f(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (act ${s.act.act_no})`);
    await sleep(15);
  }
}

const canvasIsBlack = page => page.evaluate(() => {
  const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
  for (let i = 0; i < d.length; i += 4) if (d[i] || d[i + 1] || d[i + 2]) return false;
  return true;
});

test('at 1280 x 800 on the real clock the panel fills in and counts ticks; nothing is logged', async () => {
  const s = await openWatched();
  try {
    const t0 = Date.now();
    await h.until(s.page, () => {
      const v = document.querySelector('[data-value="ticks"]');
      return v && /^\d+$/.test(v.textContent);
    }, null, 'the tick value', 2000);
    const first = Number(await s.page.textContent('[data-value="ticks"]'));
    await h.until(s.page, n => Number(document.querySelector('[data-value="ticks"]').textContent) > n,
                  first, 'the tick value to change', Math.max(100, 2000 - (Date.now() - t0)));
    for (const id of ['timer_ok', 'act_no', 'v09', 'xms', 'dac'])
      assert.notEqual((await s.page.textContent(`[data-value="${id}"]`)).trim(), '', `${id} filled in`);
    await sleep(500);
    assert.deepEqual(s.logged, []);
  } finally {
    await s.context.close();
  }
});

// Counts the panel's reads of the machine's state.
const COUNT_READS = () => {
  const real = Module._web_state_changes;
  window.stateReads = 0;
  Module._web_state_changes = (...a) => { ++window.stateReads; return real(...a); };
};
const reads = page => page.evaluate(() => window.stateReads);

test('the panel reads the state once a tick, not while paused or hidden, and survives a failed read', async () => {
  const s = await open();
  try {
    await h.waitRunning(s.page);
    await s.page.evaluate(COUNT_READS);
    await s.page.evaluate(() => Learners.setPaused(true));
    await sleep(300);
    const paused = await reads(s.page);
    await sleep(1000);
    assert.equal(await reads(s.page), paused, 'no read while paused');
    const ticks = await s.page.evaluate(() => Module._ticks());
    await s.page.evaluate(() => Learners.step());
    await h.until(s.page, t => Module._ticks() === t + 1, ticks, 'the step');
    await sleep(300);
    assert.equal(await reads(s.page), paused + 1, 'one read after a step');
    assert.equal(await s.page.textContent('[data-value="ticks"]'), String(ticks + 1));

    // A read that throws once: the next tick's read fills the panel in.
    await s.page.evaluate(() => {
      const real = Module._web_state_changes;
      let once = true;
      Module._web_state_changes = (...a) => {
        if (once) { once = false; throw new Error('a failed read'); }
        return real(...a);
      };
    });
    await s.page.evaluate(() => Learners.setPaused(false));
    await h.until(s.page, t => Number(document.querySelector('[data-value="ticks"]').textContent) > t + 2,
                  ticks, 'the panel after a failed read');
    assert.deepEqual(s.errors, []);

    // Hidden: no read at all while the demo runs.
    await s.page.evaluate(COUNT_READS);
    await s.page.click('#state-toggle');
    assert.equal(await s.page.isHidden('#state-panel'), true);
    const before = await reads(s.page);
    await sleep(1000);
    assert.equal(await reads(s.page), before, 'no read while the panel is hidden');
  } finally {
    await s.context.close();
  }
});

// The tap tests: a tap shorter than a tick gives the punch (act 4).
async function tapGivesPunch(s, tap, what) {
  for (let i = 0; i < 5; ++i) {
    await untilState(s.page, st => st.act.act_no === 0, 'the idle act');
    await sleep(20 * i); // taps at different moments of the tick
    await tap();
    await untilState(s.page, st => st.act.act_no === 4, `the punch after ${what} ${i + 1}`, 1500);
  }
}

test('a 30 ms touch tap on keypad 5 gives the punch', async () => {
  const s = await open({ hasTouch: true, viewport: { width: 360, height: 640 } });
  try {
    await h.waitRunning(s.page);
    const box = await s.page.locator('[data-key="kp5"]').boundingBox();
    const cdp = await s.context.newCDPSession(s.page);
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await tapGivesPunch(s, async () => {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await sleep(30);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }, 'a 30 ms touch');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('a 10 ms mouse click on keypad 5 gives the punch', async () => {
  const s = await open();
  try {
    await h.waitRunning(s.page);
    await s.page.click('#touch-toggle');
    // The keys shown are brought into view a few frames later (later still
    // on a busy machine): each click goes where the key is once it stands
    // still, held down for 10 ms.
    const key = s.page.locator('[data-key="kp5"]');
    await tapGivesPunch(s, () => key.click({ delay: 10 }), 'a 10 ms click');
  } finally {
    await s.context.close();
  }
});

test('ticks keep coming while a finger is down', async () => {
  const s = await open({ hasTouch: true, viewport: { width: 360, height: 640 } });
  try {
    await h.waitRunning(s.page);
    const box = await s.page.locator('[data-key="kp4"]').boundingBox();
    const cdp = await s.context.newCDPSession(s.page);
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await sleep(300);
    await s.page.evaluate(() => {
      window.touchTicks = [];
      const b = document.querySelector('[data-key="kp4"]');
      for (const type of ['pointerdown', 'pointerup'])
        b.addEventListener(type, () => window.touchTicks.push(Module._ticks()));
    });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await sleep(400);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await h.until(s.page, () => window.touchTicks.length === 2, null, 'the touch');
    const [down, up] = await s.page.evaluate(() => window.touchTicks);
    // 400 ms is 7.3 ticks; a held touch once stopped them all.
    assert.ok(up - down >= 5, `${up - down} ticks while the finger was down`);
  } finally {
    await s.context.close();
  }
});

test('Fullscreen on a 740 x 360 touch screen takes the picture, the keys and a way out', async () => {
  const s = await open({ hasTouch: true, viewport: { width: 740, height: 360 } });
  try {
    await h.waitRunning(s.page);
    await s.page.click('#fullscreen');
    await h.until(s.page, () => document.fullscreenElement !== null, null, 'fullscreen');
    await sleep(300);
    const seen = await s.page.evaluate(() => {
      const fs = document.fullscreenElement;
      const rect = id => document.getElementById(id).getBoundingClientRect().toJSON();
      return { id: fs.id, keys: fs.contains(document.getElementById('touch-keys')),
               exitInside: fs.contains(document.getElementById('fullscreen-exit')),
               picture: rect('screen-box'), keyRects: [...document.querySelectorAll('#touch-keys button')]
                 .map(b => b.getBoundingClientRect().toJSON()),
               exit: rect('fullscreen-exit'), w: innerWidth, h: innerHeight };
    });
    assert.equal(seen.id, 'player');
    assert.ok(seen.keys, 'the on-screen keys are inside the fullscreen element');
    assert.ok(seen.exitInside && seen.exit.width > 0, 'a visible way out');
    const inside = r => r.left >= 0 && r.top >= 0 && r.right <= seen.w + 0.5 && r.bottom <= seen.h + 0.5;
    const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    for (const r of [...seen.keyRects, seen.exit, seen.picture]) assert.ok(inside(r), `on screen: ${JSON.stringify(r)}`);
    for (const r of [...seen.keyRects, seen.exit]) assert.ok(!overlaps(r, seen.picture), 'nothing over the picture');
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'player-fullscreen-740x360.png') });
    await s.page.click('#fullscreen-exit');
    await h.until(s.page, () => document.fullscreenElement === null, null, 'leaving fullscreen');
  } finally {
    await s.context.close();
  }
});

test('a refused z1.act: no frame of the last run, the reason in the first screen, and the own files back', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'i3web-bad-'));
  const bad = path.join(dir, 'z1.act');
  fs.writeFileSync(bad, Buffer.from('not an act')); // shorter than an act's header
  const s = await open();
  try {
    await h.waitRunning(s.page);
    await sleep(500);
    assert.equal(await canvasIsBlack(s.page), false, 'the demo shows its picture');
    const chooser = s.page.waitForEvent('filechooser');
    await s.page.click('#load-files');
    await (await chooser).setFiles([bad]);
    await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the refused run');
    assert.equal(await canvasIsBlack(s.page), true, 'nothing of the last run on the canvas');
    const box = await s.page.locator('#failure').boundingBox();
    assert.ok(box && box.y >= 0 && box.y + box.height <= 800, 'the reason is in the first screen');
    assert.match(await s.page.textContent('#failure'), /ACT file error/);
    assert.match(await s.page.textContent('#failure-reason'), /z1\.act/);
    assert.match(await s.page.textContent('#status'), /status 255/);
    assert.equal(await s.page.isVisible('#makers-note'), false, 'no word of a set that plays');
    await s.page.screenshot({ path: path.join(h.OUT, 'player-refused.png') });
    await s.page.click('#own-files');
    await h.until(s.page, () => document.body.dataset.state === 'running', null, 'the own files');
    await h.until(s.page, () => Module._ticks() > 10, null, 'ticks');
    assert.equal(await s.page.isHidden('#failure'), true);
    assert.equal(await canvasIsBlack(s.page), false, 'the demo plays again');
    assert.match(await s.page.textContent('#console'), /OK!  XMS !/);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    fs.rmSync(dir, { recursive: true });
  }
});

test('?data= without a file: the console text and the reason over a black picture', async () => {
  const dir = h.dataWithout('back.pcx');
  const fixtures = await h.serve(h.SITE, { partial: dir });
  const s = await h.openPage(browser, fixtures, { realTime: true, query: '?data=fixtures/partial' });
  try {
    await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the end');
    assert.equal(await canvasIsBlack(s.page), true);
    assert.match(await s.page.textContent('#failure-console'), /File Not Find File !!/);
    assert.match(await s.page.textContent('#failure-reason'), /back\.pcx/);
    const box = await s.page.locator('#failure').boundingBox();
    assert.ok(box.y + box.height <= 800, 'in the first screen');
    await s.page.click('#own-files');
    await h.until(s.page, () => Module._ticks() > 5 && document.body.dataset.state === 'running',
                  null, 'the own files');
    assert.equal(await canvasIsBlack(s.page), false);
  } finally {
    await s.context.close();
    await fixtures.close();
    fs.rmSync(dir, { recursive: true });
  }
});

test('the status says each state, and controls that cannot act are disabled', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    const status = () => s.page.textContent('#status');
    const disabled = () => s.page.evaluate(() => ['pause', 'step', 'state-toggle']
      .map(id => document.getElementById(id).disabled)
      .concat([...document.querySelectorAll('#speed button, #touch-keys button')].every(b => b.disabled)));
    await h.runToTick(s, 20);
    assert.match(await status(), /^Running/);
    assert.deepEqual(await disabled(), [false, false, false, false]);
    await s.page.keyboard.press('p');
    assert.match(await status(), /^Paused/);
    await s.page.keyboard.press('p');
    await h.runToTick(s, 39);
    await s.page.keyboard.down('Escape');
    await h.runToTick(s, 40);
    await s.page.keyboard.up('Escape');
    await h.runToTick(s, 119);
    assert.match(await status(), /any key ends the demo/);
    await s.page.keyboard.down('Space');
    await h.runToTick(s, 125);
    await s.page.keyboard.up('Space');
    await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the end');
    assert.match(await status(), /^The demo ended\./);
    assert.deepEqual(await disabled(), [true, true, false, true]);
  } finally {
    await s.context.close();
  }
});

test('a hidden tab pauses the run and says so when it comes back, unless asked to keep running', async () => {
  const hide = on => page => page.evaluate(hidden => {
    Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible',
                                                        configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, on);
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    await h.runToTick(s, 20);
    await hide(true)(s.page);
    await s.page.clock.runFor(3000);
    assert.equal(await s.page.evaluate(() => Module._ticks()), 20, 'no tick while hidden');
    await hide(false)(s.page);
    assert.match(await s.page.textContent('#status'), /paused for 3 s while the tab was hidden/);
    await s.page.clock.runFor(1000);
    assert.ok(await s.page.evaluate(() => Module._ticks()) > 30, 'it goes on');
    await s.page.check('#keep-running');
    const t = await s.page.evaluate(() => Module._ticks());
    await hide(true)(s.page);
    await s.page.clock.runFor(1000);
    assert.ok(await s.page.evaluate(() => Module._ticks()) > t + 10, 'kept running while hidden');
    await hide(false)(s.page);
  } finally {
    await s.context.close();
  }
});

test('keyboard: the panel is one Tab stop, a button keeps the focus, Escape gives the keys back', async () => {
  const s = await open();
  try {
    await h.waitRunning(s.page);
    // From the page's start, Tab by Tab: the bar, the panel (once), the makers.
    const stops = [];
    for (let i = 0; i < 30; ++i) {
      await s.page.keyboard.press('Tab');
      const id = await s.page.evaluate(() => {
        const e = document.activeElement;
        return e.dataset.item ? `item:${e.dataset.item}` : e.id || e.dataset.speed || e.tagName;
      });
      stops.push(id);
      if (id === 'load-files') break;
    }
    assert.equal(stops[stops.length - 1], 'load-files', `Tab reaches the makers: ${stops.join(' ')}`);
    assert.equal(stops.filter(id => id.startsWith('item:')).length, 1, `one stop for the panel: ${stops}`);
    const order = ['touch-toggle', 'fullscreen', 'pause', 'state-toggle', 'item:ticks', 'load-files'];
    assert.deepEqual(stops.filter(id => order.includes(id)), order, 'the order of the page');
    // Arrows inside the panel.
    await s.page.focus('[data-item="ticks"]');
    await s.page.keyboard.press('ArrowDown');
    assert.equal(await s.page.evaluate(() => document.activeElement.dataset.item), 'timer_ok');
    assert.equal(await s.page.isVisible('#explain-timer_ok'), true);
    // Enter on Pause pauses and keeps the focus there.
    await s.page.focus('#pause');
    await s.page.keyboard.press('Enter');
    assert.equal(await s.page.evaluate(() => document.activeElement.id), 'pause');
    assert.equal(await s.page.evaluate(() => Learners.paused()), true);
    await s.page.keyboard.press('Enter');
    // Escape on the button: the keys are the demo's again, the program saw nothing.
    await s.page.keyboard.down('Escape');
    await sleep(150);
    await s.page.keyboard.up('Escape');
    assert.equal(await s.page.evaluate(() => document.activeElement === document.body), true);
    await sleep(300);
    let st = await state(s.page);
    assert.notEqual(st.act.act_no, 6, 'no ending');
    assert.ok(!st.port60.includes(0x01), 'Escape never reached port 60h');
    // Held past a tick's end (a shorter tap may pass unseen, as on the PC).
    await s.page.keyboard.down('Escape');
    await sleep(150);
    await s.page.keyboard.up('Escape');
    st = await untilState(s.page, x => x.act.act_no === 6, 'the ending');
    assert.ok(st.port60.includes(0x01));
  } finally {
    await s.context.close();
  }
});

for (const viewport of [{ width: 1280, height: 800 }, { width: 360, height: 640 }]) {
  test(`axe-core finds no violation at ${viewport.width} x ${viewport.height}`, async () => {
    const s = await open({ viewport, hasTouch: viewport.width < 600 });
    try {
      await h.waitRunning(s.page);
      // The panel and the on-screen keys shown, whatever the size shows first.
      if (viewport.width < 600) await s.page.click('#state-toggle');
      else await s.page.click('#touch-toggle');
      await sleep(300);
      await s.page.addScriptTag({ path: AXE });
      const result = await s.page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
      const said = result.violations.map(v => `${v.id}: ${v.help} (${v.nodes.map(n => n.target).join(', ')})`);
      assert.deepEqual(said, []);
      // Each on-screen key is named by its action.
      for (const [key, name] of [['kp7', 'keypad 7, jump'], ['esc', 'Escape, the ending'],
                                 ['kp4', 'keypad 4, walk left'], ['kp5', 'keypad 5, punch'],
                                 ['kp6', 'keypad 6, push right']]) {
        const named = s.page.getByRole('button', { name, exact: true });
        assert.equal(await named.count(), 1, name);
        assert.equal(await named.getAttribute('data-key'), key);
      }
      assert.equal(await s.page.locator('h1').count(), 1);
      assert.equal(await s.page.getAttribute('#view', 'role'), 'img');
    } finally {
      await s.context.close();
    }
  });
}

test('sharp scaling by default, nearest as a choice; the picture stays 320 x 200', async () => {
  const s = await open();
  try {
    await h.waitRunning(s.page);
    await sleep(300);
    const seen = () => s.page.evaluate(() => {
      const v = document.getElementById('view');
      const r = v.getBoundingClientRect();
      return { w: v.width, h: v.height, cw: r.width, ch: r.height,
               rendering: getComputedStyle(v).imageRendering,
               picture: [document.getElementById('screen').width, document.getElementById('screen').height] };
    });
    let v = await seen();
    assert.equal(v.rendering, 'auto');
    assert.equal(v.w, 320 * Math.floor(v.cw / 320), 'the largest whole factor across');
    assert.equal(v.h, 200 * Math.floor(v.ch / 200), 'and down');
    assert.deepEqual(v.picture, [320, 200]);
    await s.page.selectOption('#scaling', 'nearest');
    v = await seen();
    assert.equal(v.rendering, 'pixelated');
    assert.deepEqual([v.w, v.h], [320, 200]);
    // The choice is kept for the next visit.
    await s.page.reload();
    await h.waitRunning(s.page);
    assert.equal(await s.page.inputValue('#scaling'), 'nearest');
  } finally {
    await s.context.close();
  }
});

test('favicon, title and manifest; the worker caches the page so that a reload plays offline', async () => {
  const dir = h.dataWithout('z3.act');
  const fixtures = await h.serve(h.SITE, { partial: dir });
  const s = await h.openPage(browser, fixtures, { realTime: true, serviceWorkers: 'allow' });
  try {
    await h.waitRunning(s.page);
    assert.match(await s.page.title(), /i3demo.*DOS VGA/);
    const manifest = await s.page.evaluate(async () => {
      const href = document.querySelector('link[rel=manifest]').href;
      return (await fetch(href)).json();
    });
    assert.ok(manifest.icons.length >= 2 && manifest.name.includes('i3demo'));
    const icon = await s.page.evaluate(async () => (await fetch(document.querySelector('link[rel=icon]').href)).status);
    assert.equal(icon, 200);
    await h.until(s.page, () => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
                  null, 'the worker in control', 20000);
    const build = await s.page.evaluate(async () => (await caches.keys()).join(' '));
    assert.match(build, /^i3demo-[0-9a-f]{16}$/, 'one cache, named by the build');

    // A 404 passes through; a ?data= folder's file is never answered from the cache.
    assert.equal(await s.page.evaluate(async () => (await fetch('no-such-file.act')).status), 404);
    const requests = fixtures.requests.length;
    await s.page.goto(fixtures.url + 'index.html?data=fixtures/partial');
    await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the run without z3.act');
    assert.match(await s.page.textContent('#console'), / ACT file error !!! /);
    assert.ok(fixtures.requests.slice(requests).includes('/fixtures/partial/z3.act'),
              'asked the site for the missing file');

    await s.context.setOffline(true);
    await s.page.goto(fixtures.url + 'index.html');
    await h.waitRunning(s.page);
    await h.until(s.page, () => Module._ticks() > 10, null, 'ticks offline');
    assert.match(await s.page.textContent('#console'), /OK!  XMS !/);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await fixtures.close();
    fs.rmSync(dir, { recursive: true });
  }
});

// The page as each size shows it (the docs' screenshots are these files).
for (const [name, viewport, hasTouch] of [['360x640', { width: 360, height: 640 }, true],
                                          ['740x360', { width: 740, height: 360 }, true],
                                          ['1024x768', { width: 1024, height: 768 }, false],
                                          ['1920x1080', { width: 1920, height: 1080 }, false]]) {
  test(`at ${name} everything fits: nothing cut off, no key over the picture`, async () => {
    const s = await open({ viewport, hasTouch });
    try {
      await h.waitRunning(s.page);
      await sleep(1500);
      const seen = await s.page.evaluate(() => {
        const r = e => e.getBoundingClientRect().toJSON();
        const shown = e => e.offsetParent !== null || getComputedStyle(e).position === 'fixed';
        return {
          scroll: document.documentElement.scrollWidth,
          picture: r(document.getElementById('screen-box')),
          controls: [...document.querySelectorAll('#bar > *, #bar button, #touch-keys button')]
            .filter(shown).map(e => ({ id: e.id || e.dataset.key || e.dataset.speed || e.tagName, ...r(e) })),
          bar: r(document.getElementById('bar')),
          labels: [...document.querySelectorAll('#touch-keys button')].map(b => b.getClientRects().length &&
            Math.round(b.querySelector('small').getBoundingClientRect().height)),
        };
      });
      assert.ok(seen.scroll <= viewport.width, `no sideways scrolling: ${seen.scroll}`);
      const p = seen.picture;
      assert.ok(p.left >= 0 && p.right <= viewport.width + 0.5 && p.top >= 0 && p.bottom <= viewport.height + 0.5,
                `the picture in the first screen: ${JSON.stringify(p)}`);
      for (const c of seen.controls) {
        assert.ok(c.left >= 0 && c.right <= viewport.width + 0.5, `${c.id} within the width`);
        assert.ok(c.bottom <= viewport.height + 0.5, `${c.id} in the first screen (${c.bottom})`);
        const over = c.left < p.right && p.left < c.right && c.top < p.bottom && p.top < c.bottom;
        assert.ok(!over, `${c.id} is not over the picture`);
      }
      if (hasTouch) for (const hgt of seen.labels) assert.ok(hgt > 0 && hgt < 20, `a key's label on one line (${hgt})`);
      await s.page.screenshot({ path: path.join(h.OUT, `page-${name}.png`) });
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  });
}
