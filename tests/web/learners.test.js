// The page for learners, in headless Chromium with its clock paused: the
// state panel shows what the machine and the program hold, and pausing,
// stepping and slowing the run down change no frame at any tick.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

let server;
let browser;
let idle; // the headless trace without keys

before(async () => {
  ({ server, browser } = await h.start());
  idle = h.headlessTrace('learners-idle', '');
});

after(() => h.stop({ server, browser }));

const value = (page, id) => page.textContent(`[data-value="${id}"]`);
const ticks = page => page.evaluate(() => Module._ticks());

// Moves the fake clock on in slices well under a tick at any speed until
// `t` ticks have been delivered; calls `seen(tick)` at each new tick.
async function toTick(page, t, seen = async () => {}) {
  let now = await ticks(page);
  for (let guard = 0; now < t; ++guard) {
    assert.ok(guard < 20000, `tick ${t} never came (at ${now})`);
    await page.clock.runFor(10);
    const next = await ticks(page);
    assert.ok(next <= now + 1, `ticks went from ${now} to ${next} in one slice`);
    if (next !== now) await seen(next);
    now = next;
  }
  return now;
}

// Past the paused machine's next wake (it looks at the clock every 50 ms).
const settle = page => page.clock.runFor(60);

test('the panel shows the act, the keys held, the vectors and the XMS block', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await s.page.isVisible('#state-panel'), true, 'shown by default on a wide screen');
    const canvas = await s.page.locator('#screen-box').boundingBox();
    const panel = await s.page.locator('#state-panel').boundingBox();
    assert.ok(panel.x >= canvas.x + canvas.width - 1, 'the panel is beside the canvas');

    assert.equal(await h.runToTick(s, 10), 10);
    assert.equal(await value(s.page, 'keys'), 'none');
    assert.equal(await value(s.page, 'act_no'), '5', 'the opening act');
    assert.equal(await h.runToTick(s, 29), 29);
    await s.page.keyboard.down('Numpad4');
    assert.equal(await h.runToTick(s, 34), 34);
    assert.equal(await value(s.page, 'act_no'), '2');
    assert.equal(await value(s.page, 'keys'), '4Bh kp4 (or grey left)');
    assert.equal(await value(s.page, 'ticks'), '34');
    assert.equal(await value(s.page, 'port60'), '4B', 'keypad 4 is no grey key');
    await s.page.keyboard.up('Numpad4');
    assert.equal(await h.runToTick(s, 36), 36);
    assert.equal(await value(s.page, 'keys'), 'none');

    // The program's handlers while it runs, at their code addresses.
    assert.match(await value(s.page, 'v09'), /^[0-9A-F]{4}:[0-9A-F]{4} the program's NEW_KEY$/);
    assert.match(await value(s.page, 'v1c'), /^[0-9A-F]{4}:[0-9A-F]{4} the program's NEW_TIMER$/);

    // The block the program asked for (500 KB), as the driver holds it, and
    // its layout: page 0, then each act file's data rounded as stored, back
    // to back from 100 000.
    assert.equal(await value(s.page, 'xms'), 'handle 1, 512,000 bytes (500 KB)');
    const parts = await s.page.$$eval('.xms-legend li', lis => lis.map(li => li.textContent));
    const want = ['page 0: 0 + 64,000'];
    let at = 100000;
    ['z0.act', 'z1.act', 'z2.act', 'z3.act', 'z4.act', 'zz.act', 'z5.act'].forEach((f, n) => {
      const len = ((fs.statSync(path.join(h.SITE, f)).size - 128) & ~0xf) + 16;
      want.push(`act ${n}: ${at.toLocaleString('en')} + ${len.toLocaleString('en')}`);
      at += len;
    });
    assert.deepEqual(parts, want);
    assert.equal(await value(s.page, 'xms_cursor'), at.toLocaleString('en'));
    assert.equal(await s.page.locator('.xms-bar .seg').count(), 8);

    // The DAC holds the picture's palette: the swatches are not all one.
    const dac = await s.page.getAttribute('.dac', 'data-dac');
    assert.equal(dac.length, 256 * 6);
    assert.ok(new Set(dac.match(/.{6}/g)).size > 100);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('a grey key: the last port 60h bytes include its E0 prefix', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 29), 29);
    assert.equal(await value(s.page, 'port60'), 'none yet');
    await s.page.keyboard.down('ArrowLeft');
    assert.equal(await h.runToTick(s, 31), 31);
    // The BIOS stored the grey key's word (E0h as its low byte) after the
    // program's handler emptied the buffer: one word waits.
    assert.match(await value(s.page, 'kbd'), /^4BE0 0000 .*head 001E tail 0020$/);
    assert.equal(await s.page.locator('[data-value="kbd"] .word.waiting').count(), 1);
    await s.page.keyboard.up('ArrowLeft');
    assert.equal(await h.runToTick(s, 33), 33);
    assert.equal(await value(s.page, 'port60'), 'E0 4B E0 CB');
    const bytes = await s.page.$$eval('[data-value="port60"] .byte',
                                      b => b.map(e => [e.textContent, e.classList.contains('prefix')]));
    assert.deepEqual(bytes, [['E0', true], ['4B', false], ['E0', true], ['CB', false]]);
    // The break codes: the handler emptied the buffer again, the BIOS
    // stored nothing.
    assert.match(await value(s.page, 'kbd'), /head 001E tail 001E$/);
    assert.equal(await s.page.locator('[data-value="kbd"] .word.waiting').count(), 0);
  } finally {
    await s.context.close();
  }
});

test('pause stops the ticks while the clock runs on; a step is exactly one tick', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 20), 20);
    await s.page.keyboard.press('p');
    assert.equal(await s.page.isVisible('#paused-badge'), true);
    const clock = await s.page.evaluate(() => performance.now());
    await s.page.clock.runFor(3000);
    assert.equal(await s.page.evaluate(() => performance.now()), clock + 3000);
    assert.equal(await ticks(s.page), 20, 'no tick while paused');
    assert.equal(await value(s.page, 'ticks'), '20');
    // The page key never reached the PC.
    assert.equal(await value(s.page, 'port60'), 'none yet');

    const crc = async t => {
      assert.equal(await ticks(s.page), t);
      assert.equal((await h.frameCrc(s.page)).toString(16), idle.crcs.get(t).toString(16),
                   `frame_crc at tick ${t}`);
    };
    await s.page.click('#step');
    await settle(s.page);
    await crc(21);
    await s.page.keyboard.press('n');
    await settle(s.page);
    await crc(22);
    // Two steps before the machine wakes: still one tick.
    await s.page.evaluate(() => { Learners.step(); Learners.step(); });
    await s.page.clock.runFor(500);
    await crc(23);
    assert.equal(await value(s.page, 'ticks'), '23');
    assert.equal(await s.page.evaluate(() => Learners.paused()), true);

    await s.page.click('#pause'); // Resume
    assert.equal(await s.page.isHidden('#paused-badge'), true);
    await s.page.clock.runFor(Math.ceil(5 * h.TICK_MS));
    const t = await ticks(s.page);
    assert.ok(t >= 27 && t <= 29, `the run goes on (${t} ticks)`);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('pauses, steps and the speeds give the frames of the same keys at full speed', async () => {
  const trace = h.headlessTrace('learners-mixed',
                                '30 down kp4\n60 up kp4\n100 down kp7\n106 up kp7\n' +
                                '140 down kp5\n141 up kp5\n', { maxTicks: 200 });
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    const seen = new Map();
    const record = async t => { seen.set(t, await h.frameCrc(s.page)); };
    const step = async () => {
      const t = await ticks(s.page);
      await s.page.keyboard.press('n');
      await settle(s.page);
      assert.equal(await ticks(s.page), t + 1);
      await record(t + 1);
    };
    const speed = () => s.page.evaluate(() => Module._web_speed());

    await toTick(s.page, 10, record);
    await s.page.keyboard.press('Minus');
    assert.equal(await speed(), 0.5);
    await toTick(s.page, 25, record);
    await s.page.keyboard.press('p');
    await s.page.clock.runFor(2000);
    assert.equal(await ticks(s.page), 25);
    for (let i = 0; i < 4; ++i) await step();
    // Keypad 4 pressed while paused at 29: due with tick 30, not before.
    await s.page.keyboard.down('Numpad4');
    await s.page.clock.runFor(500);
    assert.equal(await value(s.page, 'keys'), 'none');
    await step();
    assert.equal(await value(s.page, 'keys'), '4Bh kp4 (or grey left)');
    await s.page.keyboard.press('p'); // on at half speed
    await toTick(s.page, 59, record);
    await s.page.keyboard.up('Numpad4');
    await s.page.keyboard.press('Equal');
    await s.page.keyboard.press('Equal');
    assert.equal(await speed(), 2);
    await toTick(s.page, 99, record);
    await s.page.keyboard.down('Numpad7');
    await toTick(s.page, 105, record);
    await s.page.keyboard.up('Numpad7');
    await toTick(s.page, 139, record);
    await s.page.click('#pause');
    await s.page.keyboard.down('Numpad5');
    await step();
    await s.page.keyboard.up('Numpad5');
    await step();
    for (const f of [1, 0.5, 0.25]) {
      await s.page.keyboard.press('Minus');
      assert.equal(await speed(), f);
    }
    await s.page.click('#pause');
    await toTick(s.page, 160, record);

    for (let t = 1; t <= 160; ++t) assert.ok(seen.has(t), `tick ${t} was seen`);
    for (const [t, crc] of seen) {
      assert.ok(trace.crcs.has(t), `the trace has a frame at tick ${t}`);
      assert.equal(crc.toString(16), trace.crcs.get(t).toString(16), `frame_crc at tick ${t}`);
    }
    // The keys did something: the frames differ from the idle run's.
    assert.notEqual(trace.crcs.get(45), idle.crcs.get(45));
    assert.notEqual(trace.crcs.get(103), idle.crcs.get(103));
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('each item explains itself on hover and on focus', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    const items = await s.page.$$eval('#state-panel .item', els => els.map(e => [
      e.dataset.item, e.tabIndex, e.querySelector('.explain').textContent,
      getComputedStyle(e.querySelector('.explain')).display]));
    assert.ok(items.length >= 18);
    // One Tab stop for the panel: its first item; the arrows reach the rest.
    assert.deepEqual(items.filter(i => i[1] === 0).map(i => i[0]), ['ticks']);
    for (const [id, tabIndex, text, display] of items) {
      assert.ok(tabIndex === 0 || tabIndex === -1, `${id} can take the focus`);
      assert.ok(text.length > 20, `${id} has an explanation`);
      assert.equal(display, 'none', `${id}'s explanation waits`);
    }
    await s.page.focus('[data-item="act_no"]');
    assert.equal(await s.page.isVisible('#explain-act_no'), true);
    assert.equal(await s.page.isVisible('#explain-port60'), false);
    await s.page.hover('[data-item="port60"]');
    assert.equal(await s.page.isVisible('#explain-port60'), true);
  } finally {
    await s.context.close();
  }
});

test('screenshots with the panel open, at desktop width and at 360 px', async () => {
  for (const [name, viewport] of [['desktop', { width: 1280, height: 800 }],
                                  ['360', { width: 360, height: 740 }]]) {
    const s = await h.openPage(browser, server, { viewport });
    try {
      await h.waitRunning(s.page);
      if (viewport.width < 900) {
        assert.equal(await s.page.isHidden('#state-panel'), true, 'hidden by default when narrow');
        await s.page.click('#state-toggle');
        const canvas = await s.page.locator('#screen-box').boundingBox();
        const panel = await s.page.locator('#state-panel').boundingBox();
        assert.ok(panel.y >= canvas.y + canvas.height, 'the panel is below the canvas');
        assert.ok(panel.width <= viewport.width, 'the panel fits the screen');
      }
      assert.equal(await h.runToTick(s, 29), 29);
      await s.page.keyboard.down('ArrowLeft');
      assert.equal(await h.runToTick(s, 40), 40);
      await s.page.keyboard.press('p');
      await settle(s.page);
      fs.mkdirSync(h.OUT, { recursive: true });
      await s.page.screenshot({ path: path.join(h.OUT, `learners-${name}.png`),
                                fullPage: viewport.width < 900 });
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  }
});
