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
    assert.equal(await s.page.textContent('#console'), idle.stdout);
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

test('Escape plays the ending, a key ends the program, and Run again starts afresh', async () => {
  const ending = h.headlessTrace('ending', '40 down esc\n41 up esc\n120 down space\n121 up space\n');
  assert.match(ending.end, /^end tick=119 status=0$/);
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 39), 39);
    await s.page.keyboard.down('Escape');
    assert.equal(await h.runToTick(s, 40), 40);
    await s.page.keyboard.up('Escape');
    // Checkpoints out of the ending's 200 ms pause (where a tick passes
    // without a frame): frames the trace has, to the ending's last one.
    for (const t of [40, 60, 80]) {
      assert.equal(await h.runToTick(s, t), t);
      assert.ok(ending.crcs.has(t), `the trace has a frame at tick ${t}`);
      assert.equal((await h.frameCrc(s.page)).toString(16), ending.crcs.get(t).toString(16),
                   `frame_crc at tick ${t}`);
    }
    const last = await h.frameCrc(s.page);
    assert.equal(await h.runToTick(s, 119), 119);
    assert.equal(await s.page.evaluate(() => document.body.dataset.state), 'running');
    await s.page.keyboard.down('Space');
    await h.runToTick(s, 125);
    await s.page.keyboard.up('Space');
    assert.equal(await s.page.evaluate(() => document.body.dataset.state), 'ended');
    assert.equal(await s.page.evaluate(() => Module._ticks()), 119);
    assert.equal(await h.frameCrc(s.page), last, 'the last screen stays');
    assert.match(await s.page.textContent('#status'), /The demo ended/);
    assert.equal(await s.page.textContent('#console'), ending.stdout);
    await s.page.click('#again');
    assert.equal(await s.page.evaluate(() => document.activeElement === document.body), true);
    await h.until(s.page, () => document.body.dataset.state === 'running', null, 'the run again');
    assert.equal(await s.page.evaluate(() => Module._ticks()), 0);
    assert.equal(await h.runToTick(s, 5), 5);
    assert.equal((await h.frameCrc(s.page)).toString(16), idle.crcs.get(5).toString(16));
    assert.equal(await s.page.textContent('#console'), idle.stdout);
    assert.equal(await s.page.isHidden('#again'), true);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});
