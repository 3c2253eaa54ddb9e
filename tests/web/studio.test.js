// The studio (Make a set's module, in a Worker), on the real clock in
// headless Chromium: fetched only when a set is made; the page answers at
// once while it builds, and Cancel stops it; a manifest naming a device is
// refused in one line, with no dialog; the build log escapes control bytes
// as game15 does.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness');

const ROOT = path.resolve(__dirname, '..', '..');
const GAME15 = process.env.GAME15 || path.join(ROOT, 'build', 'bin', 'game15');
const STUDIO = ['/studio-worker.js', '/studio.js', '/studio.wasm'];

let server;
let browser;
let tmp;

function game15(args, cwd = tmp) {
  const r = spawnSync(GAME15, args, { cwd, encoding: 'utf8' });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

// A 4096 x 4096 16-bit RGBA PNG (the largest sheet a manifest may name),
// transparent but for a 32 x 32 red square at the top left: a small file
// that takes the reader a while (128 MiB of image data).
function bigSheetPng(height = 4096) {
  const side = 4096;
  const row = 1 + side * 8;
  const raw = Buffer.alloc(row * height);
  for (let y = 0; y < 32; ++y)
    for (let x = 0; x < 32; ++x) raw.set([255, 255, 0, 0, 0, 0, 255, 255], y * row + 1 + x * 8);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(side, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([16, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                        chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw, { level: 1 })),
                        chunk('IEND', Buffer.alloc(0))]);
}

// The demo's own set, named `name`, whose punch is one frame of a sheet
// as big as a sheet may be.
function slowSet(name) {
  assert.equal(game15(['new-set', name]).status, 0);
  const dir = path.join(tmp, name);
  fs.writeFileSync(path.join(dir, 'sheet.png'), bigSheetPng());
  fs.writeFileSync(path.join(dir, 'sheet.json'), JSON.stringify({
    frames: [{ filename: 'square', frame: { x: 0, y: 0, w: 32, h: 32 },
               spriteSourceSize: { x: 0, y: 0, w: 32, h: 32 }, sourceSize: { w: 32, h: 32 } }],
    meta: { image: 'sheet.png' },
  }));
  fs.writeFileSync(path.join(dir, 'punch.toml'), '[[frame]]\nsheet = "sheet.json"\n');
  // A second sheet of its own (a picture is read once a build, so the same
  // one would not take longer), half as tall: with the set's other
  // pictures, the two stay within the set's bound on pixels.
  fs.writeFileSync(path.join(dir, 'sheet2.png'), bigSheetPng(2048));
  fs.writeFileSync(path.join(dir, 'sheet2.json'), JSON.stringify({
    frames: [{ filename: 'square', frame: { x: 0, y: 0, w: 32, h: 32 },
               spriteSourceSize: { x: 0, y: 0, w: 32, h: 32 }, sourceSize: { w: 32, h: 32 } }],
    meta: { image: 'sheet2.png' },
  }));
  fs.writeFileSync(path.join(dir, 'jump.toml'), '[[frame]]\nsheet = "sheet2.json"\n');
  return dir;
}

const studioRequests = s => s.requests.filter(r => STUDIO.includes(r));

// Waits until the build reads the file `name` (the studio tells each file
// before it reads it).
function untilReading(s, name) {
  return h.until(s.page, n => {
    const text = document.getElementById('set-progress-text').textContent;
    return I3MakeSet.building && I3MakeSet.lastRead === n && text;
  }, name, `the build reading ${name}`, 60000);
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'i3studio-'));
  server = await h.serve(h.SITE);
  browser = await h.launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

test('a visitor who never makes a set never downloads the studio; the first set fetches it once', async () => {
  assert.equal(game15(['new-set', 'plain']).status, 0);
  const own = await h.serve(h.SITE);
  const s = await h.openPage(browser, own, { realTime: true });
  try {
    await h.waitRunning(s.page);
    await h.until(s.page, () => Module._ticks() > 30, null, 'ticks on the real clock');
    // Playing, pausing and the panel fetch nothing of the studio.
    await s.page.click('#pause');
    await s.page.click('#pause');
    assert.deepEqual(studioRequests(own), [], 'nothing of the studio before Make a set');
    assert.ok(own.requests.includes('/i3demo.wasm'));

    for (const round of [1, 2]) {
      const runs = await s.page.evaluate(() => I3Makers.runs);
      await h.dropFolder(s.page, path.join(tmp, 'plain'), '#make-set');
      await h.until(s.page, n => I3Makers.runs > n && !I3MakeSet.building, runs,
                    `set ${round} built and playing`, 60000);
      assert.match(await s.page.textContent('#makers-note'), /^Built plain, the folder holding back\.png and 7 act manifests, with game15 build-set/);
      assert.deepEqual(studioRequests(own).sort(), [...STUDIO].sort(),
                       `each file of the studio fetched once (after set ${round})`);
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await own.close();
  }
});

test('with the service worker, a visit caches no file of the studio; once fetched, it makes a set offline', async () => {
  assert.equal(game15(['new-set', 'offline']).status, 0);
  const own = await h.serve(h.SITE);
  const s = await h.openPage(browser, own, { realTime: true, serviceWorkers: 'allow' });
  try {
    await h.waitRunning(s.page);
    await h.until(s.page, () => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
                  null, 'the worker in control', 20000);
    const cached = () => s.page.evaluate(async () => {
      const cache = await caches.open((await caches.keys())[0]);
      return (await cache.keys()).map(r => new URL(r.url).pathname);
    });
    await h.until(s.page, async () => {
      const cache = await caches.open((await caches.keys())[0]);
      return (await cache.keys()).some(r => r.url.endsWith('/i3demo.wasm'));
    }, null, 'the page cached');
    assert.deepEqual((await cached()).filter(p => STUDIO.includes(p)), [], 'no studio in the cache');
    assert.deepEqual(studioRequests(own), [], 'no studio fetched');

    let runs = await s.page.evaluate(() => I3Makers.runs);
    await h.dropFolder(s.page, path.join(tmp, 'offline'), '#make-set');
    await h.until(s.page, n => I3Makers.runs > n, runs, 'the set built online', 60000);
    assert.deepEqual((await cached()).filter(p => STUDIO.includes(p)).sort(), [...STUDIO].sort(),
                     'the studio cached once asked for');

    await s.context.setOffline(true);
    await s.page.reload();
    await h.waitRunning(s.page);
    runs = await s.page.evaluate(() => I3Makers.runs);
    await h.dropFolder(s.page, path.join(tmp, 'offline'), '#make-set');
    await h.until(s.page, n => I3Makers.runs > n, runs, 'the set built offline', 60000);
    assert.match(await s.page.textContent('#makers-note'), /^Built offline, the folder holding back\.png and 7 act manifests, with game15 build-set/);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await own.close();
  }
});

test('a studio that cannot be fetched gives one line, the run goes on, and the next try fetches it again', async () => {
  assert.equal(game15(['new-set', 'nostudio']).status, 0);
  for (const missing of ['studio.wasm', 'studio.js']) {
    const site = fs.mkdtempSync(path.join(tmp, 'site-'));
    for (const f of fs.readdirSync(h.SITE))
      if (f !== missing) fs.copyFileSync(path.join(h.SITE, f), path.join(site, f));
    const own = await h.serve(site);
    const s = await h.openPage(browser, own, { realTime: true });
    try {
      await h.waitRunning(s.page);
      const runs = await s.page.evaluate(() => I3Makers.runs);
      for (const round of [1, 2]) {
        await s.page.evaluate(() => { document.getElementById('makers-note').textContent = ''; });
        await h.dropFolder(s.page, path.join(tmp, 'nostudio'), '#make-set');
        await h.until(s.page, () => !I3MakeSet.building &&
                                    /could not be built/.test(document.getElementById('makers-note').textContent),
                      null, `the failure without ${missing}`, 30000);
        assert.match(await s.page.textContent('#makers-note'),
                     /^nostudio could not be built: the studio could not be loaded \(studio\.(js|wasm)\b.*\); the run goes on as it was\.$/);
        assert.equal(own.requests.filter(r => r === '/' + missing).length, round,
                     `${missing} asked for again on try ${round}`);
      }
      assert.equal(await s.page.isHidden('#set-progress'), true);
      assert.equal(await s.page.evaluate(() => I3Makers.runs), runs, 'no new run');
      const ticks = await s.page.evaluate(() => Module._ticks());
      await h.until(s.page, t => Module._ticks() > t, ticks, 'the run going on');
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
      await own.close();
    }
  }
});

test('while a set builds, a click acts within 200 ms on the real clock; Cancel stops the build and nothing changes', async () => {
  const dir = slowSet('slow');
  const s = await h.openPage(browser, server, { realTime: true });
  try {
    await h.waitRunning(s.page);
    const runs = await s.page.evaluate(() => I3Makers.runs);
    // How long each click waited for the page: from the input event to
    // the end of its handler.
    await s.page.evaluate(() => {
      window.clickWaits = [];
      document.getElementById('pause').addEventListener('click', e => {
        queueMicrotask(() => window.clickWaits.push(performance.now() - e.timeStamp));
      });
    });
    await h.dropFolder(s.page, dir, '#make-set');
    await untilReading(s, 'slow/sheet2.png');
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'studio-building.png') });
    const ticks = await s.page.evaluate(() => Module._ticks());
    for (let i = 0; i < 4; ++i) {
      const was = await s.page.evaluate(() => Learners.paused());
      await s.page.click('#pause');
      assert.equal(await s.page.evaluate(() => Learners.paused()), !was, `click ${i} acted`);
    }
    const waits = await s.page.evaluate(() => window.clickWaits);
    assert.equal(waits.length, 4);
    for (const w of waits) assert.ok(w < 200, `a click waited ${w.toFixed(1)} ms`);
    assert.ok(await s.page.evaluate(() => I3MakeSet.building), 'the build still going on');
    await h.until(s.page, t => Module._ticks() > t + 5, ticks, 'the run going on meanwhile');

    await s.page.click('#set-cancel');
    await h.until(s.page, () => !I3MakeSet.building, null, 'the build to stop', 1000);
    assert.equal(await s.page.isHidden('#set-progress'), true);
    assert.match(await s.page.textContent('#makers-note'), /cancelled: slow was not built; the run goes on/);
    assert.equal(await s.page.evaluate(() => I3Makers.runs), runs, 'no new run');
    assert.equal(await s.page.isHidden('#set-zip'), true);
    // No late answer of the ended build changes anything.
    await new Promise(r => setTimeout(r, 3000));
    assert.equal(await s.page.evaluate(() => I3Makers.runs), runs);
    assert.match(await s.page.textContent('#makers-note'), /cancelled/);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('a studio grown by a big sheet is kept for the next set and ended once the page is hidden; a small one is kept', async () => {
  const big = slowSet('bigdone');
  assert.equal(game15(['new-set', 'small']).status, 0);
  const native = game15(['build-set', 'bigdone', 'bigdone-data']);
  assert.equal(native.status, 0, native.err);
  const s = await h.openPage(browser, server, { realTime: true });
  const studios = () => s.page.workers().filter(w => w.url().endsWith('/studio-worker.js'));
  const hide = hidden => s.page.evaluate(on => {
    Object.defineProperty(document, 'hidden', { value: on, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: on ? 'hidden' : 'visible',
                                                        configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const make = async (dir, what) => {
    const runs = await s.page.evaluate(() => I3Makers.runs);
    await h.dropFolder(s.page, dir, '#make-set');
    await h.until(s.page, n => I3Makers.runs > n, runs, what, 120000);
  };
  const settle = async want => {
    const end = Date.now() + 5000;
    while (studios().length !== want && Date.now() < end) await new Promise(r => setTimeout(r, 50));
    return studios().length;
  };
  try {
    await h.waitRunning(s.page);
    await make(path.join(tmp, 'small'), 'the small set playing');
    await hide(true);
    await hide(false);
    assert.equal(await settle(1), 1, 'a small studio kept, hidden or not');
    assert.ok(await studios()[0].evaluate(() => Module.HEAPU8.length) <= 64 << 20);

    await make(big, 'the big set playing');
    assert.equal(await s.page.textContent('#set-log'), native.out + native.err);
    assert.equal(await settle(1), 1, 'the big studio kept while the page is shown');
    await hide(true);
    assert.equal(await settle(0), 0, 'the big studio ended once the page is hidden');
    await hide(false);
    await make(path.join(tmp, 'small'), 'the small set again');
    assert.equal(studios().length, 1, 'a fresh studio');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('at 360 px with touch, the progress line fits and a tap on Cancel stops the build; the next set builds', async () => {
  const dir = slowSet('slow360');
  assert.equal(game15(['new-set', 'after']).status, 0);
  const native = game15(['build-set', 'after', 'after-data']);
  assert.equal(native.status, 0);
  const s = await h.openPage(browser, server, { realTime: true, viewport: { width: 360, height: 640 },
                                                hasTouch: true, isMobile: true });
  try {
    await h.waitRunning(s.page);
    await h.dropFolder(s.page, dir, '#make-set');
    await untilReading(s, 'slow360/sheet2.png');
    const box = await s.page.locator('#set-progress').boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= 360, `the progress line within the width: ${JSON.stringify(box)}`);
    assert.ok(await s.page.evaluate(() => document.documentElement.scrollWidth <= 360));
    await s.page.locator('#set-progress').scrollIntoViewIfNeeded();
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'studio-building-360.png') });
    await s.page.tap('#set-cancel');
    await h.until(s.page, () => !I3MakeSet.building, null, 'the build to stop', 1000);
    assert.match(await s.page.textContent('#makers-note'), /cancelled/);

    // A fresh studio builds the next set, as the command does.
    const runs = await s.page.evaluate(() => I3Makers.runs);
    await h.dropFolder(s.page, path.join(tmp, 'after'), '#make-set');
    await h.until(s.page, n => I3Makers.runs > n, runs, 'the next set playing', 60000);
    assert.equal(await s.page.textContent('#set-log'), native.out + native.err);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('a manifest naming /dev/urandom, /dev/tty or a file outside the folder is refused in one line, with no dialog', async () => {
  const s = await h.openPage(browser, server, { realTime: true });
  const dialogs = [];
  s.page.on('dialog', d => { dialogs.push(d.message()); d.dismiss(); });
  try {
    await h.waitRunning(s.page);
    const runs = await s.page.evaluate(() => I3Makers.runs);
    // Each refused in the page as game15 build-set refuses it, word for word.
    for (const [name, image, refused] of [
      ['urandom', '/dev/urandom', '/dev/urandom: an absolute path, outside the set folder'],
      ['tty', '/dev/tty', '/dev/tty: an absolute path, outside the set folder'],
      ['stdin', '/dev/stdin', '/dev/stdin: an absolute path, outside the set folder'],
      ['up', '../elsewhere/back.png', '../elsewhere/back.png: above the set folder (..)'],
    ]) {
      assert.equal(game15(['new-set', name]).status, 0);
      fs.writeFileSync(path.join(tmp, name, 'jump.toml'), `[[frame]]\nimage = "${image}"\n`);
      const started = Date.now();
      await h.dropFolder(s.page, path.join(tmp, name), '#make-set');
      await h.until(s.page, n => !I3MakeSet.building && I3MakeSet.builds > 0 &&
                                 document.getElementById('makers-note').textContent.includes(n),
                    name, `${name}'s verdict`, 60000);
      assert.ok(Date.now() - started < 30000, `${name} judged in ${Date.now() - started} ms`);
      const log = await s.page.textContent('#set-log');
      assert.equal(log, `${name}/jump.toml: [[frame]] 1 (line 1): ${refused}; keep the set's ` +
                        `files in its folder ${name}\n`, name);
      const native = game15(['build-set', name, `${name}-data`, '--force']);
      assert.equal(native.status, 1, name);
      assert.equal(log, native.out + native.err, `${name}: as the command says it`);
      assert.match(await s.page.textContent('#makers-note'), /could not be built.*the run goes on/);
    }
    // A glob over the whole file system finds the set's own files alone.
    assert.equal(game15(['new-set', 'zset']).status, 0);
    fs.writeFileSync(path.join(tmp, 'zset', 'jump.toml'), '[[frame]]\nglob = "/*/*"\n');
    await h.dropFolder(s.page, path.join(tmp, 'zset'), '#make-set');
    await h.until(s.page, () => !I3MakeSet.building &&
                                document.getElementById('makers-note').textContent.includes('zset'),
                  null, 'zset\'s verdict', 60000);
    const globbed = await s.page.textContent('#set-log');
    assert.match(globbed, /^zset\/jump\.toml: .*zset/, globbed);
    assert.doesNotMatch(globbed, /\/(dev|proc|tmp|home)\b/, globbed);
    const studio = s.page.workers().find(w => w.url().endsWith('/studio-worker.js'));
    assert.deepEqual(await studio.evaluate(() => Module.FS.readdir('/')), ['.', '..'],
                     'nothing in the studio\'s file system between builds');

    assert.deepEqual(dialogs, [], 'no dialog');
    assert.equal(await s.page.evaluate(() => I3Makers.runs), runs, 'no new run');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('the build log shows control bytes escaped, as game15 build-set says them', async () => {
  assert.equal(game15(['new-set', 'ctl']).status, 0);
  fs.writeFileSync(path.join(tmp, 'ctl', 'jump.toml'),
                   '[[frame]]\nimage = "jump/\\u001b[31mred\\u0007.png"\n');
  const native = game15(['build-set', 'ctl', 'ctl-data']);
  assert.equal(native.status, 1);
  assert.match(native.err, /\\x1B\[31mred\\x07\.png/i, native.err);
  const s = await h.openPage(browser, server, { realTime: true });
  try {
    await h.waitRunning(s.page);
    await h.dropFolder(s.page, path.join(tmp, 'ctl'), '#make-set');
    await h.until(s.page, () => !document.getElementById('set-log').hidden && !I3MakeSet.building,
                  null, 'the message', 60000);
    const log = await s.page.textContent('#set-log');
    assert.equal(log, native.out + native.err);
    assert.ok(!/[\x00-\x08\x0b-\x1f\x7f]/.test(log), 'no control byte in the log');
  } finally {
    await s.context.close();
  }
});
