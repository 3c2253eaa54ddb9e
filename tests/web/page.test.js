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
let punch; // kp5 down for tick 30 alone

before(async () => {
  ({ server, browser } = await h.start());
  walk = h.headlessTrace('walk', '30 down kp4\n60 up kp4\n');
  idle = h.headlessTrace('idle', '');
  punch = h.headlessTrace('punch', '30 down kp5\n31 up kp5\n');
});

after(() => h.stop({ server, browser }));

// Plays `steps` in tick order: [t, action] runs the action (a key, button
// or gamepad change) when t ticks have been delivered, so that it reaches
// the program at tick t + 1; [t] compares _frame_crc() there with the last
// crc= of tick t in `trace`.
async function play(session, steps, trace) {
  for (const [t, action] of steps) {
    assert.equal(await h.runToTick(session, t), t, `ticks at step ${t}`);
    if (action) {
      await action(session.page);
      continue;
    }
    assert.ok(trace.crcs.has(t), `the trace has a frame at tick ${t}`);
    assert.equal((await h.frameCrc(session.page)).toString(16), trace.crcs.get(t).toString(16),
                 `frame_crc at tick ${t}`);
  }
}

// The walk: `press` when 29 ticks have been delivered, `release` at 59
// ("30 down kp4" / "60 up kp4"), compared before, at and after each change.
const walkSteps = (press, release) =>
  [[10], [29], [29, press], [30], [31], [45], [59], [59, release], [60], [61], [90]];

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

// A page session with a walk test's keys given by `press` / `release`.
async function walkSession(options, press, release) {
  const s = await h.openPage(browser, server, options);
  try {
    await h.waitRunning(s.page);
    await play(s, walkSteps(press, release), walk);
    assert.deepEqual(s.errors, []);
    assert.deepEqual(s.blocked, []);
  } finally {
    await s.context.close();
  }
}

for (const code of ['Numpad4', 'ArrowLeft']) {
  test(`${code} held from tick 29 to 59 walks as "30 down kp4 / 60 up kp4"`, () =>
    walkSession({}, p => p.keyboard.down(code), p => p.keyboard.up(code)));
}

for (const [code, key] of [['ArrowUp', 'kp7'], ['ArrowDown', 'kp5']]) {
  test(`${code} plays ${key}, as "30 down ${key}"`, async () => {
    const trace = h.headlessTrace(code, `30 down ${key}\n40 up ${key}\n`);
    assert.notEqual(trace.crcs.get(35), idle.crcs.get(35), `${key} changes the picture`);
    const s = await h.openPage(browser, server);
    try {
      await h.waitRunning(s.page);
      await play(s, [[29, p => p.keyboard.down(code)], [30], [35],
                     [39, p => p.keyboard.up(code)], [40], [50]], trace);
    } finally {
      await s.context.close();
    }
  });
}

test('losing the focus lets every key go up; browser repeats before it change nothing', async () => {
  const trace = h.headlessTrace('blur', '30 down kp4\n45 up kp4\n');
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    const repeat = p => p.evaluate(() => window.dispatchEvent(
      new KeyboardEvent('keydown', { code: 'Numpad4', key: '4', repeat: true })));
    const blur = p => p.evaluate(() => window.dispatchEvent(new Event('blur')));
    await play(s, [[29, p => p.keyboard.down('Numpad4')], [35, repeat], [40, repeat], [44, blur],
                   [45], [46], [70]], trace);
  } finally {
    await s.context.close();
  }
});

test('keys stay with a focused page button, and Ctrl+key is left to the browser', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    await play(s, [[29, p => p.focus('#fullscreen')], [29, p => p.keyboard.down('Numpad4')],
                   [35, p => p.keyboard.up('Numpad4')], [35],
                   [35, p => p.evaluate(() => document.activeElement.blur())],
                   [35, p => p.keyboard.down('Control')], [35, p => p.keyboard.down('Numpad4')],
                   [40, p => p.keyboard.up('Numpad4')], [40, p => p.keyboard.up('Control')],
                   [41], [50]], idle);
  } finally {
    await s.context.close();
  }
});

test('the on-screen keypad 4 walks: mouse down at 29, the pointer leaving at 59', () =>
  walkSession({}, async p => {
    await p.click('#touch-toggle');
    await p.locator('[data-key="kp4"]').scrollIntoViewIfNeeded();
    const box = await p.locator('[data-key="kp4"]').boundingBox();
    await p.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await p.mouse.down();
  }, async p => {
    await p.mouse.move(1, 1); // off the button: it lets go
    await p.mouse.up();
  }));

test('two pointers on one button hold its key until the last lets go', async () => {
  const pointer = (type, id) => p => p.evaluate(([type, id]) => {
    document.querySelector('[data-key="kp4"]').dispatchEvent(
      new PointerEvent(type, { pointerId: id, bubbles: true, cancelable: true }));
  }, [type, id]);
  const s = await h.openPage(browser, server, { hasTouch: true });
  try {
    await h.waitRunning(s.page);
    assert.equal(await s.page.isVisible('#touch-keys'), true, 'shown at once on a touch screen');
    await play(s, [[29, pointer('pointerdown', 1)], [30], [35, pointer('pointerdown', 2)],
                   [45, pointer('pointerup', 1)], [46], [59, pointer('pointercancel', 2)], [60],
                   [61]], walk);
  } finally {
    await s.context.close();
  }
});

// The run's key log as "Save keys" would download it.
const savedKeys = p => p.evaluate(() => {
  const ptr = Module._makers_log_text();
  return String.fromCharCode(...Module.HEAPU8.subarray(ptr, ptr + Module._makers_log_size()));
});
const SAVED = '# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n';

// A gamepad whose south button is down for the next `window.padPolls` polls
// of the page, then up again.
const POLLED_GAMEPAD = () => {
  window.padPolls = 0;
  const pads = () => {
    const down = window.padPolls > 0;
    if (down) --window.padPolls;
    return [{
      id: 'Fake pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
      timestamp: performance.now(), axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, (_, i) => {
        const on = down && i === 0;
        return { pressed: on, touched: on, value: on ? 1 : 0 };
      }),
    }];
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { value: pads, configurable: true });
  Object.defineProperty(navigator, 'getGamepads', { value: pads, configurable: true });
  // As a browser says a pad is there (at its first press on the page).
  // Gamepads turned on in Page settings; the pad announced as a browser
  // does (at its first press on the page).
  localStorage.setItem('i3demo.gamepads', '1');
  addEventListener('DOMContentLoaded', () => dispatchEvent(new Event('gamepadconnected')));
};

test('the punch checkpoints see kp5 down for one tick', () => {
  assert.notEqual(punch.crcs.get(35), idle.crcs.get(35));
  assert.equal(punch.crcs.get(29), idle.crcs.get(29));
});

// Pressed and let go while 29 ticks have been delivered, before the
// program has had a tick: an on-screen key or a pad button is down for
// tick 30 and the saved keys say so ("30 down kp5 / 31 up kp5"); a
// keyboard key's tap that short passes unseen, as on the PC.
for (const [what, options, tap] of [
  ['a mouse click on the on-screen keypad 5', {}, async p => {
    await p.click('#touch-toggle');
    await p.locator('[data-key="kp5"]').click();
  }],
  ['a touch tap on the on-screen keypad 5', { hasTouch: true },
   p => p.locator('[data-key="kp5"]').tap()],
  // Seen down by the poll at the wake for tick 30, up by the next poll of
  // that wake: both before tick 30 is delivered.
  ['a gamepad south button', { init: POLLED_GAMEPAD }, p => p.evaluate(() => { window.padPolls = 1; })],
]) {
  test(`${what} shorter than a tick punches for one tick`, async () => {
    const s = await h.openPage(browser, server, options);
    try {
      await h.waitRunning(s.page);
      await play(s, [[29, tap], [30], [31], [35], [45]], punch);
      assert.equal(await savedKeys(s.page), SAVED + '30 down kp5\n31 up kp5\n');
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  });
}

test('a keyboard tap shorter than a tick passes unseen, and the saved keys replay it so', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    await play(s, [[29, p => p.keyboard.press('Numpad5')], [30], [31], [35], [45]], idle);
    const keys = await savedKeys(s.page);
    assert.equal(keys, SAVED + '30 down kp5\n30 up kp5\n');
    const replay = h.headlessTrace('keyboard-tap', keys);
    for (const t of [30, 35, 45]) assert.equal(replay.crcs.get(t), idle.crcs.get(t));
  } finally {
    await s.context.close();
  }
});

// On the real clock, as a person meets the page: a 10 ms mouse click and a
// touch tap on keypad 5, each down for one tick in the saved keys, punch in
// the headless replay of those keys.
for (const [what, options, tap] of [
  ['a 10 ms mouse click', {}, async p => {
    await p.click('#touch-toggle');
    await p.locator('[data-key="kp5"]').click({ delay: 10 });
  }],
  ['a touch tap', { hasTouch: true }, p => p.locator('[data-key="kp5"]').tap()],
]) {
  test(`on the real clock, ${what} on keypad 5 punches`, async () => {
    // Below 900 px the state panel starts hidden (on the real clock at
    // 1280 px its first read comes before the runtime is ready: the page's
    // own issue).
    const viewport = { width: 800, height: 700 };
    const s = await h.openPage(browser, server, { ...options, viewport, realTime: true });
    try {
      await h.waitRunning(s.page);
      await h.until(s.page, () => Module._ticks() >= 30, null, 'tick 30');
      await tap(s.page);
      const at = await s.page.evaluate(() => Module._ticks());
      await h.until(s.page, t => Module._ticks() >= t + 3, at, 'three ticks more');
      const keys = await savedKeys(s.page);
      const m = keys.match(/^# [^\n]*\n(\d+) down kp5\n(\d+) up kp5\n$/);
      assert.ok(m, `saved keys: ${JSON.stringify(keys)}`);
      assert.equal(Number(m[2]), Number(m[1]) + 1, 'down for one tick');
      const replay = h.headlessTrace(`real-${options.hasTouch ? 'touch' : 'mouse'}`, keys);
      assert.ok(replay.frames.some(f => f.act === 4), 'the replay punches');
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  });
}

// A gamepad that the test moves: window.fakePad.buttons[i] / axes[i].
const FAKE_GAMEPAD = () => {
  window.fakePad = { buttons: new Array(17).fill(0), axes: [0, 0, 0, 0] };
  const pads = () => [{
    id: 'Fake pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: performance.now(), axes: window.fakePad.axes.slice(),
    buttons: window.fakePad.buttons.map(v => ({ pressed: v > 0.5, touched: v > 0, value: v })),
  }, null, null, null];
  Object.defineProperty(Navigator.prototype, 'getGamepads', { value: pads, configurable: true });
  Object.defineProperty(navigator, 'getGamepads', { value: pads, configurable: true });
  // As a browser says a pad is there (at its first press on the page).
  // Gamepads turned on in Page settings; the pad announced as a browser
  // does (at its first press on the page).
  localStorage.setItem('i3demo.gamepads', '1');
  addEventListener('DOMContentLoaded', () => dispatchEvent(new Event('gamepadconnected')));
};

for (const [what, set] of [['d-pad left', 'window.fakePad.buttons[14] = V'],
                           ['left stick left', 'window.fakePad.axes[0] = -0.9 * V']]) {
  test(`a gamepad's ${what} walks as keypad 4`, () => {
    const move = v => p => p.evaluate(code => { eval(code); }, set.replace('V', String(v)));
    return walkSession({ init: FAKE_GAMEPAD }, move(1), move(0));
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

for (const [missing, text] of [['z3.act', ' ACT file error !!! '],
                               ['back.pcx', '\n       File Not Find File !!\n']]) {
  test(`?data= without ${missing} says what the program says for a missing file`, async () => {
    const dir = h.dataWithout(missing);
    const fixtures = await h.serve(h.SITE, { partial: dir });
    const native = h.headlessTrace(`without-${missing}`, '', { dir });
    assert.ok(native.stdout.includes(text), `i3demo says ${JSON.stringify(text)}`);
    assert.equal(native.status, 255);
    const s = await h.openPage(browser, fixtures, { query: '?data=fixtures/partial' });
    try {
      await h.waitRunning(s.page);
      await h.runToTick(s, 40);
      await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the end');
      assert.equal(await s.page.textContent('#console'), native.stdout);
      assert.match(await s.page.textContent('#status'), /The demo ended \(status 255\)/);
      assert.ok(fixtures.requests.includes(`/fixtures/partial/${missing}`));
      assert.deepEqual(s.blocked, []);
    } finally {
      await s.context.close();
      await fixtures.close();
      fs.rmSync(dir, { recursive: true });
    }
  });
}

test('?data= of another site is refused, and nothing is fetched from it', async () => {
  const s = await h.openPage(browser, server, { query: '?data=//example.com/data' });
  try {
    await h.until(s.page, () => document.body.dataset.state !== 'loading', null, 'the page');
    assert.equal(await s.page.evaluate(() => document.body.dataset.state), 'error');
    assert.match(await s.page.textContent('#status'), /this page's site/);
    assert.deepEqual(s.blocked, []);
  } finally {
    await s.context.close();
  }
});

test('screenshots at desktop width and at 360 px; the first frame in real time', async () => {
  fs.mkdirSync(h.OUT, { recursive: true });
  for (const [name, viewport, hasTouch] of [['desktop', { width: 1280, height: 800 }, false],
                                            ['phone', { width: 360, height: 740 }, true],
                                            ['phone-landscape', { width: 740, height: 360 }, true]]) {
    const s = await h.openPage(browser, server, { viewport, hasTouch });
    try {
      await h.waitRunning(s.page);
      await h.runToTick(s, 40);
      const layout = await s.page.evaluate(() => {
        const c = document.getElementById('view').getBoundingClientRect();
        // The state panel, when shown beside the picture, takes its share.
        const p = document.getElementById('state-panel');
        const side = p && !p.hidden ? p.getBoundingClientRect() : null;
        const room = side && side.left >= c.right
          ? side.left - parseFloat(getComputedStyle(p.parentElement).columnGap) : innerWidth;
        return { w: c.width, h: c.height, scroll: document.documentElement.scrollWidth, room,
                 rendering: getComputedStyle(document.getElementById('view')).imageRendering };
      });
      assert.ok(Math.abs(layout.w / layout.h - 4 / 3) < 0.01, `4:3: ${layout.w} x ${layout.h}`);
      // A phone on its side gives the picture the whole height, the keys beside it.
      const below = viewport.width > viewport.height && viewport.height <= 500 ? 0 : 44;
      assert.ok(layout.w >= Math.min(layout.room - (below ? 0 : 240), (viewport.height - below) * 4 / 3) - 1,
                `as large as the window allows: ${layout.w}`);
      assert.ok(layout.scroll <= viewport.width, 'no sideways scrolling');
      assert.equal(layout.rendering, 'auto', 'sharp bilinear: smooth from a whole multiple');
      await s.page.screenshot({ path: path.join(h.OUT, `page-${name}.png`), fullPage: true });
    } finally {
      await s.context.close();
    }
  }
  const s = await h.openPage(browser, server, { realTime: true });
  try {
    await h.until(s.page, () => I3.timing.firstFrame !== null, null, 'the first frame');
    const ms = await s.page.evaluate(() => I3.timing.firstFrame);
    fs.writeFileSync(path.join(h.OUT, 'first-frame-ms.txt'), `${ms.toFixed(1)}\n`);
    console.log(`# first frame ${ms.toFixed(1)} ms after navigation`);
  } finally {
    await s.context.close();
  }
});
