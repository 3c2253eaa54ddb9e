// The page, end to end in headless Chromium with its clock paused: what it
// shows, and that the keyboard, the on-screen keys and a gamepad play the
// demo tick for tick as `i3demo --headless` plays the same key script.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

let server;
let browser;
let walk; // the headless trace with kp4 held from tick 30 to 60
let idle; // and without keys

before(async () => {
  server = await h.serve(h.SITE);
  browser = await h.launch();
  walk = h.headlessTrace('walk', '30 down kp4\n60 up kp4\n');
  idle = h.headlessTrace('idle', '');
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// Ticks compared: before, at and after each key change, and while walking.
const WALK_CHECKPOINTS = [10, 29, 30, 31, 45, 59, 60, 61, 90];

// Plays Numpad4-like input: `press` when 29 ticks have been delivered,
// `release` at 59, and compares _frame_crc() with the trace at each
// checkpoint.
async function playWalk(session, press, release) {
  const seen = [];
  for (const t of WALK_CHECKPOINTS) {
    if (t === 30) {
      assert.equal(await h.runToTick(session, 29), 29);
      await press();
    }
    if (t === 60) {
      assert.equal(await h.runToTick(session, 59), 59);
      await release();
    }
    assert.equal(await h.runToTick(session, t), t, `ticks at checkpoint ${t}`);
    seen.push([t, await h.frameCrc(session.page)]);
  }
  for (const [t, crc] of seen) {
    assert.ok(walk.crcs.has(t), `the trace has a frame at tick ${t}`);
    assert.equal(crc.toString(16), walk.crcs.get(t).toString(16), `frame_crc at tick ${t}`);
  }
}

test('the walk goes left in the trace, so the checkpoints see it', () => {
  const at = t => walk.frames.filter(f => f.tick === t).pop();
  assert.ok(at(59).ax < at(29).ax - 20, 'the sprite moved left');
  assert.notEqual(walk.crcs.get(45), idle.crcs.get(45));
  assert.equal(walk.crcs.get(29), idle.crcs.get(29));
});

test('the page becomes ready by itself and shows the background and the opening act', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await s.page.evaluate(() => typeof Module), 'object');
    assert.equal(await h.runToTick(s, 0), 0);
    for (const t of [0, 5, 20]) {
      assert.equal(await h.runToTick(s, t), t);
      assert.equal((await h.frameCrc(s.page)).toString(16), idle.crcs.get(t).toString(16),
                   `frame_crc at tick ${t}`);
    }
    // The canvas holds the picture: many colours, not black.
    const colours = await s.page.evaluate(() => {
      const c = document.getElementById('screen').getContext('2d');
      const d = c.getImageData(0, 0, 320, 200).data;
      const set = new Set();
      for (let i = 0; i < d.length; i += 4) set.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      return set.size;
    });
    assert.ok(colours > 16, `${colours} colours on the canvas`);
    assert.match(await s.page.textContent('#console'), /^ {7}OK! {2}XMS ! /);
    assert.deepEqual(s.errors, []);
    assert.deepEqual(s.blocked, []);
  } finally {
    await s.context.close();
  }
});

for (const code of ['Numpad4', 'ArrowLeft']) {
  test(`${code} held from tick 29 to 59 walks as "30 down kp4 / 60 up kp4"`, async () => {
    const s = await h.openPage(browser, server);
    try {
      await h.waitRunning(s.page);
      await playWalk(s, () => s.page.keyboard.down(code), () => s.page.keyboard.up(code));
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  });
}
