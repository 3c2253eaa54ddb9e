// Moments, end to end in headless Chromium: a session shared as a link and
// opened elsewhere; links made here from key scripts; damaged and foreign
// fragments; the timeline forward, back and a step back; a new future after
// a seek; Save GIF against i3demo --record, on the demo's data and on a
// loaded set; the real clock; screenshots at 1280 and 360 px (in
// build/web-test/, moments-desktop.png and moments-360.png).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness');

const { I3DEMO } = h;
const TEST_DATA = process.env.I3_TEST_DATA || path.join(h.ROOT, 'build', 'bin', 'i3-test-data');

let server;
let browser;
let tmp;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'i3moments-'));
  ({ server, browser } = await h.start());
});

after(() => h.stop({ server, browser }, tmp));

// The link's fragment for a key script, as the page makes it.
const fragment = (script, tick) =>
  `#keys=${zlib.deflateRawSync(Buffer.from(script)).toString('base64url')}&tick=${tick}`;

// The trace's CRC of the last frame at or before tick `t`.
function traceCrc(trace, t) {
  let crc;
  for (const f of trace.frames) if (f.tick <= t) crc = f.crc;
  return crc;
}

const caughtUp = (s, t) => h.until(s.page, tick => !I3Moments.seeking && Module._ticks() === tick &&
                                                  Module._web_paused() === 1, t, `tick ${t}`);

// Moves the timeline to `t` as a user does (the range control) and waits
// for the frame.
async function slideTo(s, t) {
  await s.page.locator('#timeline').fill(String(t));
  await caughtUp(s, t);
}

// One step of the paused clock: tick + 1, at the machine's next wake.
async function step(s) {
  const t = await s.page.evaluate(() => Module._ticks());
  await s.page.evaluate(() => Learners.step());
  await s.page.clock.runFor(60);
  assert.equal(await s.page.evaluate(() => Module._ticks()), t + 1);
  return t + 1;
}

async function downloadOf(s, button) {
  const download = s.page.waitForEvent('download', { timeout: 60000 });
  await s.page.click(button);
  const d = await download;
  return { name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) };
}

// Live keys at ticks: [tick, KeyboardEvent.code, 'down' | 'up'].
async function play(s, keys, until) {
  for (const [at, code, dir] of keys) {
    assert.equal(await h.runToTick(s, at), at);
    await (dir === 'down' ? s.page.keyboard.down(code) : s.page.keyboard.up(code));
  }
  assert.equal(await h.runToTick(s, until), until);
}

const SESSION = [[20, 'Numpad4', 'down'], [45, 'Numpad4', 'up'], [70, 'Numpad7', 'down'],
                 [72, 'Numpad7', 'up'], [120, 'Numpad5', 'down'], [122, 'Numpad5', 'up']];
// What Save keys gives after it: each key lands with the next tick.
const SESSION_SCRIPT = '# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n' +
                       '21 down kp4\n46 up kp4\n71 down kp7\n73 up kp7\n121 down kp5\n123 up kp5\n';

test('a session shared as a link opens elsewhere at its tick, paused, on the trace\'s frame', async () => {
  const s = await h.openPage(browser, server);
  let link;
  let keys;
  try {
    await h.waitRunning(s.page);
    await play(s, SESSION, 160);
    await s.page.click('#share');
    await h.until(s.page, () => document.getElementById('share-link').value, null, 'the link');
    link = await s.page.inputValue('#share-link');
    assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/index\.html#keys=[A-Za-z0-9_-]+&tick=160$/);
    assert.match(await s.page.textContent('#moments-note'), /tick 160.*the demo's own data/);
    keys = (await downloadOf(s, '#save-keys')).bytes.toString('latin1');
    // The link carries what Save keys gives, deflated, in base64url.
    const packed = new URL(link).hash.match(/keys=([^&]+)/)[1];
    assert.equal(zlib.inflateRawSync(Buffer.from(packed, 'base64url')).toString('latin1'), keys);
    assert.equal(await s.page.evaluate(() => document.activeElement === document.body), true);
  } finally {
    await s.context.close();
  }
  const trace = h.headlessTrace('moments-shared', keys, { maxTicks: 200 });
  const o = await h.openPage(browser, server, { query: link.slice(link.indexOf('index.html') + 10) });
  try {
    await h.waitRunning(o.page);
    await caughtUp(o, 160);
    assert.equal(await h.frameCrc(o.page), traceCrc(trace, 160));
    assert.equal(await o.page.textContent('#pause'), 'Resume');
    assert.match(await o.page.textContent('#moments-note'), /to tick 160 and waits there, paused/);
    // Paused: time passes, the tick stays.
    await o.page.clock.runFor(2000);
    assert.equal(await o.page.evaluate(() => Module._ticks()), 160);
    assert.deepEqual(o.errors, []);
  } finally {
    await o.context.close();
  }
});

test('links made from key scripts open at the right frame', async () => {
  const cases = [
    { name: 'tick 0', script: '0 down kp4\n', ticks: [0, 40] },
    { name: 'unsorted lines', script: '# by hand\n60 up kp4\n90 tap kp5\n30 down kp4\n', ticks: [40, 95] },
    { name: 'a tap', script: '50 tap kp7\n', ticks: [51, 80] },
    { name: 'CR LF and no keys after the tick', script: '10 down kp6\r\n300 up kp6\r\n', ticks: [100] },
  ];
  const none = h.headlessTrace('moments-none', '', { maxTicks: 400 });
  for (const c of cases) {
    const trace = h.headlessTrace(`moments-link-${c.ticks.join('-')}`, c.script, { maxTicks: 400 });
    for (const t of c.ticks) {
      const s = await h.openPage(browser, server, { query: fragment(c.script, t) });
      try {
        await h.waitRunning(s.page);
        await caughtUp(s, t);
        assert.equal(await h.frameCrc(s.page), traceCrc(trace, t), `${c.name}: tick ${t}`);
        if (t > 0) assert.notEqual(traceCrc(trace, t), traceCrc(none, t),
                                   `${c.name}: the keys change tick ${t}`);
      } finally {
        await s.context.close();
      }
    }
  }
});

test('a damaged or foreign fragment says what is wrong in one line and runs the demo from the start', async () => {
  const plain = h.headlessTrace('moments-plain', '', { maxTicks: 100 });
  const big = zlib.deflateRawSync(Buffer.alloc(17 << 20, 0x0a)).toString('base64url');
  const cases = [
    ['#keys=@@not-base64@@&tick=5', /its keys are not base64url/],
    ['#keys=AAAA&tick=5', /its keys are not raw DEFLATE data/],
    [fragment('5 jump kp4\n', 5).replace(/&tick=5$/, '&tick=5'), /its keys do not parse: link:1: /],
    [fragment('5 down kp4\n', 5).replace(/tick=5/, 'tick=five'), /its tick 'five' is not a tick/],
    [fragment('5 down kp4\n', 5).replace(/&tick=5/, ''), /its tick is missing/],
    [fragment('5 down kp4\n', 5) + '&speed=2', /'speed', which this page does not know/],
    ['#state=abc', /it is not a moment of this page/],
    [`#keys=${big}&tick=5`, /more than 16 MiB/],
    // A bad % escape, alone or in a field.
    ['#%', /it is not a moment of this page/],
    [fragment('5 down kp4\n', 5).replace(/tick=5/, 'tick=5%zz'), /its tick '5%zz' is not a tick from 0 to 65536/],
    [fragment('5 down kp4\n', 5).replace(/^#keys=/, '#keys=%E0%A4%A'), /its keys are not base64url/],
    // Beyond what a run reaches: refused at once, never played for hours.
    [fragment('5 down kp4\n', 5).replace(/tick=5/, 'tick=65537'), /its tick 65537 is past 65536/],
    [fragment('5 down kp4\n', 5).replace(/tick=5/, 'tick=4294967295'), /its tick 4294967295 is past 65536/],
  ];
  for (const [hash, why] of cases) {
    const s = await h.openPage(browser, server, { query: hash });
    try {
      await h.waitRunning(s.page);
      const note = await s.page.textContent('#moments-note');
      assert.match(note, /^This link cannot be played: [^\n]+; the demo runs from the start\.$/, hash.slice(0, 40));
      assert.match(note, why);
      assert.equal(await s.page.evaluate(() => Module._web_paused()), 0);
      assert.equal(await h.runToTick(s, 60), 60);
      assert.equal(await h.frameCrc(s.page), plain.crcs.get(60), `${hash.slice(0, 30)}: from the start`);
    } finally {
      await s.context.close();
    }
  }
  // A page anchor is not a moment: nothing said.
  const a = await h.openPage(browser, server, { query: '#help' });
  try {
    await h.waitRunning(a.page);
    assert.equal(await a.page.textContent('#moments-note'), '');
  } finally {
    await a.context.close();
  }
});

test('#keys= wins over ?keys=, and the page says so; a link keeps ?data=', async () => {
  const dir = fs.mkdtempSync(path.join(tmp, 'keys-'));
  fs.writeFileSync(path.join(dir, 'other.keys'), '10 down kp6\n');
  const set = fs.mkdtempSync(path.join(tmp, 'set-'));
  execFileSync(TEST_DATA, [set]);
  const srv = await h.serve(h.SITE, { keys: dir, set });
  const script = '20 down kp4\n';
  const cases = [
    { query: '?keys=fixtures/keys/other.keys', dir: h.SITE, data: "the demo's own data" },
    { query: '?data=fixtures/set/&keys=fixtures/keys/other.keys', dir: set,
      data: 'the data of the folder ?data=fixtures/set/' },
  ];
  try {
    for (const c of cases) {
      const trace = h.headlessTrace('moments-wins', script, { maxTicks: 100, dir: c.dir });
      const s = await h.openPage(browser, srv, { query: c.query + fragment(script, 80) });
      try {
        await h.waitRunning(s.page);
        await caughtUp(s, 80);
        assert.equal(await h.frameCrc(s.page), traceCrc(trace, 80), c.query);
        assert.match(await s.page.textContent('#moments-note'), /both \?keys= and #keys=: the keys of #keys= play/);
        assert.ok(!srv.requests.includes('/fixtures/keys/other.keys'));
        // Shared again, the link drops ?keys= and keeps ?data=.
        await s.page.click('#share');
        await h.until(s.page, () => document.getElementById('share-link').value, null, 'the link');
        const link = new URL(await s.page.inputValue('#share-link'));
        assert.equal(link.searchParams.get('keys'), null);
        assert.equal(link.search, c.dir === set ? '?data=fixtures%2Fset%2F' : '');
        assert.ok((await s.page.textContent('#moments-note')).includes(`on ${c.data}.`), c.data);
        // And it opens where it was made.
        const o = await h.openPage(browser, srv, { query: link.search + link.hash });
        try {
          await h.waitRunning(o.page);
          await caughtUp(o, 80);
          assert.equal(await h.frameCrc(o.page), traceCrc(trace, 80), `${c.query}: shared again`);
        } finally {
          await o.context.close();
        }
      } finally {
        await s.context.close();
      }
    }
  } finally {
    await srv.close();
  }
});

test('the timeline goes forward, back and a step back, each on the trace\'s frame and state', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    await play(s, SESSION, 200);
    const keys = (await downloadOf(s, '#save-keys')).bytes.toString('latin1');
    const trace = h.headlessTrace('moments-timeline', keys, { maxTicks: 300 });
    assert.equal(await s.page.getAttribute('#timeline', 'max'), '200');
    for (const t of [150, 30, 0, 121, 199, 200, 71]) {
      await slideTo(s, t);
      assert.equal(await h.frameCrc(s.page), traceCrc(trace, t), `timeline at ${t}`);
      await s.page.evaluate(() => Learners.update());
      assert.equal(await s.page.textContent('[data-value="ticks"]'), String(t), `the panel at ${t}`);
      assert.equal(await s.page.getAttribute('#timeline', 'max'), '200', 'the run\'s furthest tick stays');
    }
    for (const t of [70, 69]) {
      await s.page.click('#step-back');
      await caughtUp(s, t);
      assert.equal(await h.frameCrc(s.page), traceCrc(trace, t), `step back to ${t}`);
    }
    // Playing on replays the same keys: steps to 125 pass the punch at 120.
    await slideTo(s, 118);
    for (let t = 118; t < 125;) {
      t = await step(s);
      assert.equal(await h.frameCrc(s.page), traceCrc(trace, t), `played on to ${t}`);
    }
    assert.equal(keys, SESSION_SCRIPT);
    assert.equal((await downloadOf(s, '#save-keys')).bytes.toString('latin1'), SESSION_SCRIPT);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('a key pressed after a seek makes a new future, whose saved keys replay headless', async () => {
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    await play(s, SESSION, 200);
    await slideTo(s, 60);
    await s.page.click('#view'); // the keys go back to the demo
    let t = 60;
    for (let i = 0; i < 3; ++i) t = await step(s);
    await s.page.keyboard.down('Numpad6'); // at tick 64: the old future (the jump at 70) goes
    for (let i = 0; i < 12; ++i) t = await step(s);
    await s.page.keyboard.up('Numpad6');
    const seen = [];
    for (let i = 0; i < 10; ++i) {
      t = await step(s);
      seen.push([t, await h.frameCrc(s.page)]);
    }
    assert.equal(await s.page.getAttribute('#timeline', 'max'), String(t), 'the old future is gone');
    const keys = (await downloadOf(s, '#save-keys')).bytes.toString('latin1');
    assert.match(keys, /\n64 down kp6\n76 up kp6\n$/);
    assert.doesNotMatch(keys, /kp7|kp5/, 'the jump and the punch are not in the new future');
    const trace = h.headlessTrace('moments-branch', keys, { maxTicks: 300 });
    for (const [tick, crc] of seen) assert.equal(crc, traceCrc(trace, tick), `new future at ${tick}`);
    // The new timeline's own past: back to 70, where the old one jumped.
    await slideTo(s, 70);
    assert.equal(await h.frameCrc(s.page), traceCrc(trace, 70));
    const old = h.headlessTrace('moments-old', SESSION_SCRIPT, { maxTicks: 300 });
    assert.notEqual(traceCrc(trace, 80), traceCrc(old, 80), 'the futures differ');
  } finally {
    await s.context.close();
  }
});

// i3demo --headless --keys KEYS --max-ticks T --record on `dir`: the GIF.
function recordHeadless(name, keys, ticks, dir = h.SITE) {
  const keyFile = path.join(tmp, `${name}.keys`);
  const gif = path.join(tmp, `${name}.gif`);
  fs.writeFileSync(keyFile, keys);
  const r = spawnSync(I3DEMO, ['--headless', '--dir', dir, '--keys', keyFile, '--max-ticks',
                               String(ticks), '--record', gif], { encoding: 'latin1' });
  assert.equal(r.status, 0, r.stderr);
  return fs.readFileSync(gif);
}

test('Save GIF is, byte for byte, what i3demo --headless --record writes: the demo\'s data and a loaded set', async () => {
  const set = path.join(tmp, 'test-set');
  fs.mkdirSync(set);
  execFileSync(TEST_DATA, [set]);
  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    await play(s, SESSION, 180);
    const keys = (await downloadOf(s, '#save-keys')).bytes;
    const gif = await downloadOf(s, '#save-gif');
    assert.equal(gif.name, 'i3demo-180.gif');
    assert.ok(gif.bytes.equals(recordHeadless('own', keys, 180)), 'the demo\'s data');
    assert.match(await s.page.textContent('#moments-note'), /tick 0 to tick 180 is in i3demo-180\.gif/);
    assert.equal(await s.page.isHidden('#gif-progress'), true);

    // Back on the timeline: the GIF ends at the tick shown.
    await slideTo(s, 90);
    const back = await downloadOf(s, '#save-gif');
    const keys90 = (await downloadOf(s, '#save-keys')).bytes;
    assert.ok(back.bytes.equals(recordHeadless('own-90', keys90, 90)), 'at tick 90');

    // A set of one's own, loaded by Load data: the run starts again on it
    // (still paused: the page's pause outlives a run), played by steps.
    const runs = await s.page.evaluate(() => I3Makers.runs);
    s.page.on('filechooser', () => {});
    const chooser = s.page.waitForEvent('filechooser');
    await s.page.click('#load-files');
    await (await chooser).setFiles(fs.readdirSync(set).map(f => path.join(set, f)));
    await h.until(s.page, n => I3Makers.runs > n && Module._ticks() === 0, runs, 'the run on the set');
    for (let i = 0; i < 40; ++i) await step(s);
    await s.page.keyboard.down('Numpad4');
    for (let i = 0; i < 20; ++i) await step(s);
    const ticks = 60;
    const ownKeys = (await downloadOf(s, '#save-keys')).bytes;
    const mine = await downloadOf(s, '#save-gif');
    assert.ok(mine.bytes.equals(recordHeadless('set', ownKeys, ticks, set)), 'the loaded set');
    assert.ok(!mine.bytes.equals(recordHeadless('set-own', ownKeys, ticks)), 'not the demo\'s data');
    // Share says the set cannot travel.
    await s.page.click('#share');
    await h.until(s.page, () => /cannot travel/.test(document.getElementById('moments-note').textContent),
                  null, 'the note on the data');
  } finally {
    await s.context.close();
  }
});

test('in real time: a link of a 10-minute run opens at tick 11 000, Resume goes on; a phone and a desktop', async () => {
  let script = '';
  for (let t = 10; t < 11000; t += 40)
    script += `${t} down kp4\n${t + 15} up kp4\n${t + 20} tap kp5\n${t + 25} down kp6\n${t + 35} up kp6\n`;
  const trace = h.headlessTrace('moments-long', script, { maxTicks: 11000 });
  fs.mkdirSync(h.OUT, { recursive: true });
  const shots = [['desktop', { width: 1280, height: 800 }, false], ['360', { width: 360, height: 740 }, true]];
  for (const [name, viewport, hasTouch] of shots) {
    const s = await h.openPage(browser, server, { realTime: true, viewport, hasTouch,
                                                  query: fragment(script, 11000) });
    try {
      await h.waitRunning(s.page);
      await h.until(s.page, () => !I3Moments.seeking && Module._ticks() === 11000 && Module._web_paused() === 1,
                    null, 'tick 11 000', 60000);
      assert.equal(await h.frameCrc(s.page), traceCrc(trace, 11000));
      const ms = await s.page.evaluate(() => I3Moments.timing.linkMs);
      assert.ok(ms > 0, 'the link\'s time is measured');
      if (name === '360') {
        // On a narrow screen the timeline is in the player, under the bar.
        assert.equal(await s.page.evaluate(() =>
          document.getElementById('player').contains(document.getElementById('timeline'))), true);
        await s.page.locator('#timeline').scrollIntoViewIfNeeded();
        const box = await s.page.locator('#timeline').boundingBox();
        assert.ok(box && box.width > 150 && box.x >= 0 && box.x + box.width <= 360, 'the timeline fits');
        // A touch on the timeline's left end goes back to the start.
        await s.page.touchscreen.tap(box.x + 2, box.y + box.height / 2);
        await h.until(s.page, () => !I3Moments.seeking && Module._ticks() < 500, null, 'the tap on the timeline');
        const shown = await s.page.evaluate(() => Module._ticks());
        assert.equal(await h.frameCrc(s.page), traceCrc(trace, shown));
        await s.page.locator('#timeline').fill('11000');
        await h.until(s.page, () => !I3Moments.seeking && Module._ticks() === 11000, null, 'back at 11 000');
      }
      await s.page.click('#share');
      await h.until(s.page, () => document.getElementById('share-link').value, null, 'the link');
      // The whole page from its top (Share scrolled its link into view).
      await s.page.evaluate(() => scrollTo(0, 0));
      await s.page.screenshot({ path: path.join(h.OUT, `moments-${name}.png`), fullPage: true });
      // Resume: the demo goes on in real time.
      await s.page.click('#pause');
      await h.until(s.page, () => Module._ticks() >= 11010, null, 'ticks after Resume', 10000);
      assert.equal(await s.page.evaluate(() => Module._web_paused()), 0);
      if (name === 'desktop') {
        // Save GIF of the 10-minute run: a progress bar fills while the
        // page goes on (ticks keep coming), and the file is --record's.
        const download = s.page.waitForEvent('download', { timeout: 120000 });
        const from = await s.page.evaluate(() => Module._ticks());
        await s.page.click('#save-gif');
        const seen = await h.until(s.page, () => {
          const p = document.getElementById('gif-progress');
          return !p.hidden && p.value > 0 && p.value < p.max ? [p.value, Number(p.max), Module._ticks()] : null;
        }, null, 'the progress bar', 60000);
        const d = await download;
        const ticks = Number(d.suggestedFilename().match(/^i3demo-(\d+)\.gif$/)[1]);
        assert.ok(ticks >= from && seen[1] === ticks);
        assert.ok(await s.page.evaluate(() => Module._ticks()) > seen[2], 'the page went on meanwhile');
        const saved = fs.readFileSync(await d.path());
        // The keys as Save keys gives them now: past the GIF's last tick they
        // change no frame of it.
        const log = await s.page.evaluate(() => {
          const p = Module._makers_log_text();
          return new TextDecoder().decode(Module.HEAPU8.slice(p, p + Module._makers_log_size()));
        });
        assert.ok(saved.equals(recordHeadless('long', log, ticks)), 'the long run\'s GIF');
      }
    } finally {
      await s.context.close();
    }
  }
});
