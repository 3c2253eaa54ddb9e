// "Make a set", end to end in headless Chromium: a SRC folder dropped on
// the button plays as i3demo --headless plays what game15 build-set makes
// of the same folder; the zip holds those files byte for byte; a folder
// with a bad manifest shows the tool's own message and the run goes on.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness');

const { DATA_FILES } = h;
const GAME15 = process.env.GAME15 || path.join(h.ROOT, 'build', 'bin', 'game15');
// Keys that play every act the set changes: the jump, the walk, the punch.
const KEYS = '30 down kp7\n44 up kp7\n60 down kp4\n70 up kp4\n90 down kp5\n95 up kp5\n';
const CHECKPOINTS = [5, 20, 36, 50, 66, 80, 96, 120];

let server;
let browser;
let tmp;

// game15 in `cwd`: status and what it says.
function game15(args, cwd = tmp) {
  const r = spawnSync(GAME15, args, { cwd, encoding: 'utf8' });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

// An 8-bit RGBA PNG, written here with node's zlib.
function rgbaPng(w, h, pixel) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) raw.set(pixel(x, y), y * (w * 4 + 1) + 1 + x * 4);
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = b => {
    let c = 0xFFFFFFFF;
    for (const x of b) c = crcTable[(c ^ x) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                        chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)),
                        chunk('IEND', Buffer.alloc(0))]);
}

// The files of a zip (stored or deflated), by name.
function unzip(bytes) {
  const files = new Map();
  let at = 0;
  while (bytes.readUInt32LE(at) === 0x04034b50) {
    const method = bytes.readUInt16LE(at + 8);
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28);
    const name = bytes.toString('utf8', at + 30, at + 30 + nameLength);
    const data = bytes.subarray(at + 30 + nameLength + extra, at + 30 + nameLength + extra + size);
    files.set(name, method === 8 ? zlib.inflateRawSync(data) : Buffer.from(data));
    at += 30 + nameLength + extra + size;
  }
  return files;
}

// The key script for the next run, parsed by the module as Play keys does.
async function nextRunKeys(page, text) {
  const ok = await page.evaluate(t => {
    const put = (which, s) => {
      const b = new TextEncoder().encode(s);
      Module.HEAPU8.set(b, Module._makers_buffer(which, b.length));
    };
    put(0, t);
    put(1, 'test.keys');
    return Module._makers_set_script();
  }, text);
  assert.equal(ok, 1);
}

async function crcsAt(s, ticks) {
  const out = [];
  for (const t of ticks) {
    assert.equal(await h.runToTick(s, t), t, `ticks at checkpoint ${t}`);
    out.push([t, await h.frameCrc(s.page)]);
  }
  return out;
}

// Moves the fake clock until a run after the `before`-th has started.
async function nextRun(s, before) {
  const end = Date.now() + 20000;
  while (!(await s.page.evaluate(n => I3Makers.runs > n && document.body.dataset.state === 'running',
                                 before))) {
    if (Date.now() > end) throw new Error(`no run after run ${before}`);
    await s.page.clock.runFor(1);
  }
}

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'i3makeset-'));
  ({ server, browser } = await h.start());
});

after(() => h.stop({ server, browser }, tmp));

test('a SRC folder dropped on Make a set plays as i3demo plays what game15 build-set makes of it; the zip holds those files', async () => {
  // The demo's own set with a background of many colours (reduced by the
  // median cut) and no walk (the demo's own, on the new palette).
  assert.equal(game15(['new-set', 'myset']).status, 0);
  fs.writeFileSync(path.join(tmp, 'myset', 'back.png'), rgbaPng(320, 200, (x, y) =>
    [(x * 4) & 255, (y * 5) & 255, ((x + y) * 3) & 255, 255]));
  fs.rmSync(path.join(tmp, 'myset', 'walk.toml'));
  const native = game15(['build-set', 'myset', 'myset-data']);
  assert.equal(native.status, 0, native.err);
  assert.match(native.err, /reduced to 255 by median cut/);
  assert.match(native.err, /no walk\.toml: z2\.act/);
  const trace = h.headlessTrace('make-set', KEYS, { dir: path.join(tmp, 'myset-data'), maxTicks: 200 });

  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 10), 10);
    const before = await s.page.evaluate(() => I3Makers.runs);
    await nextRunKeys(s.page, KEYS);
    await h.dropFolder(s.page, path.join(tmp, 'myset'), '#make-set');
    await nextRun(s, before);
    assert.equal(await s.page.evaluate(() => Module._ticks()), 0, 'the set plays from tick 0');
    for (const [t, crc] of await crcsAt(s, CHECKPOINTS))
      assert.equal(crc, trace.crcs.get(t), `frame_crc at tick ${t}`);
    // The tool's messages, as game15 build-set gave them on the command line,
    // but for the way to pin a palette, which is the page's own.
    assert.equal(await s.page.textContent('#set-log'),
                 native.out + native.err.replace('give --palette FILE',
                                                 'choose, with Palette beside Make a set, a PCX ' +
                                                 'or an indexed PNG'));

    const download = s.page.waitForEvent('download');
    await s.page.click('#set-zip');
    const d = await download;
    assert.equal(d.suggestedFilename(), 'myset-data.zip');
    const files = unzip(fs.readFileSync(await d.path()));
    assert.deepEqual([...files.keys()], DATA_FILES);
    for (const f of DATA_FILES)
      assert.ok(files.get(f).equals(fs.readFileSync(path.join(tmp, 'myset-data', f))), f);
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'make-set.png'), fullPage: true });
    // A folder that does not build after it: Download set no longer offers
    // the last good set as if it were this one.
    assert.equal(game15(['new-set', 'brokenset']).status, 0);
    fs.writeFileSync(path.join(tmp, 'brokenset', 'jump.toml'), '[[frame]]\nspeed = 3\n');
    await h.dropFolder(s.page, path.join(tmp, 'brokenset'), '#make-set');
    await h.until(s.page, () => /could not be built/.test(document.getElementById('makers-note').textContent),
                  null, 'the failed build');
    assert.equal(await s.page.isHidden('#set-zip'), true, 'no Download set after a failed build');
    assert.deepEqual(s.errors, []);
    assert.deepEqual(s.blocked, []);
  } finally {
    await s.context.close();
  }
});

test('a SRC with a bad manifest shows game15 build-set\'s message and the run goes on', async () => {
  assert.equal(game15(['new-set', 'badset']).status, 0);
  fs.writeFileSync(path.join(tmp, 'badset', 'jump.toml'),
                   '[[frame]]\nimage = "jump/00-crouch.png"\nspeed = 3\n');
  const native = game15(['build-set', 'badset', 'badset-data']);
  assert.equal(native.status, 1);
  assert.equal(native.err, 'badset/jump.toml: [[frame]] 1 (line 1): unknown key "speed"\n');
  const own = h.headlessTrace('make-set-own', '', { maxTicks: 200 });

  const s = await h.openPage(browser, server);
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 30), 30);
    const before = await s.page.evaluate(() => I3Makers.runs);
    await h.dropFolder(s.page, path.join(tmp, 'badset'), '#make-set');
    await h.until(s.page, () => !document.getElementById('set-log').hidden, null, 'the message');
    assert.equal(await s.page.textContent('#set-log'), native.out + native.err);
    assert.match(await s.page.textContent('#makers-note'), /could not be built.*the run goes on/);
    assert.equal(await s.page.evaluate(() => I3Makers.runs), before, 'no new run');
    assert.equal(await s.page.isHidden('#set-zip'), true, 'nothing to download');
    // The same run, on the demo's own set, frame for frame.
    for (const [t, crc] of await crcsAt(s, [40, 80, 150]))
      assert.equal(crc, own.crcs.get(t), `frame_crc at tick ${t}`);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

// The downloaded zip's files, after a click on Download set.
async function downloadedSet(page) {
  const download = page.waitForEvent('download');
  await page.click('#set-zip');
  return unzip(fs.readFileSync(await (await download).path()));
}

test('a project folder with .vscode/settings.json and package.json beside myset/ builds myset and says so (real clock)', async () => {
  const project = path.join(tmp, 'project');
  fs.mkdirSync(path.join(project, '.vscode'), { recursive: true });
  fs.writeFileSync(path.join(project, '.vscode', 'settings.json'), '{"editor.tabSize": 2}\n');
  fs.writeFileSync(path.join(project, 'package.json'), '{"name": "my-fighter"}\n');
  assert.equal(game15(['new-set', 'myset'], project).status, 0);
  const native = game15(['build-set', 'myset', 'myset-data'], project);
  assert.equal(native.status, 0, native.err);
  // Out of the folder that is dropped.
  fs.renameSync(path.join(project, 'myset-data'), path.join(tmp, 'project-data'));

  const s = await h.openPage(browser, server, { realTime: true });
  try {
    await h.waitRunning(s.page);
    await h.dropFolder(s.page, project, '#make-set');
    const note = await h.until(s.page, () => {
      const t = document.getElementById('makers-note').textContent;
      return t.startsWith('Built') || t.includes('could not') ? t : null;
    }, null, 'the build');
    assert.match(note, /^Built project\/myset, the folder holding back\.png and 7 act manifests, with game15 build-set, and playing it/);
    assert.equal(await s.page.textContent('#set-log'), native.out + native.err);
    const files = await downloadedSet(s.page);
    for (const f of DATA_FILES)
      assert.ok(files.get(f).equals(fs.readFileSync(path.join(tmp, 'project-data', f))), f);
    // It plays, on the real clock: the picture changes as the idle act goes on.
    const first = await h.frameCrc(s.page);
    const end = Date.now() + 5000;
    let later = first;
    while (later === first && Date.now() < end) {
      await new Promise(r => setTimeout(r, 100));
      later = await h.frameCrc(s.page);
    }
    assert.notEqual(later, first, 'the set plays');
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'make-set-project.png'), fullPage: true });
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('in the page the colour advice names Palette, and a chosen palette file pins the set as --palette does', async () => {
  const dir = path.join(tmp, 'paletted');
  fs.mkdirSync(dir);
  assert.equal(game15(['new-set', 'myset'], dir).status, 0);
  fs.writeFileSync(path.join(dir, 'myset', 'back.png'), rgbaPng(320, 200, (x, y) =>
    [(x * 4) & 255, (y * 5) & 255, ((x + y) * 3) & 255, 255]));
  const reduced = game15(['build-set', 'myset', 'reduced'], dir);
  assert.match(reduced.err, /or give --palette FILE with the colours to use\n$/);
  fs.copyFileSync(path.join(h.ROOT, 'build', 'data', 'back.pcx'), path.join(dir, 'demo.pcx'));
  const pinned = game15(['build-set', 'myset', 'myset-data', '--palette', 'demo.pcx'], dir);
  assert.equal(pinned.status, 0, pinned.err);

  const s = await h.openPage(browser, server, { realTime: true });
  try {
    await h.waitRunning(s.page);
    await h.dropFolder(s.page, path.join(dir, 'myset'), '#make-set');
    await h.until(s.page, () => document.getElementById('makers-note').textContent
      .startsWith('Built'), null, 'the first build');
    const log = await s.page.textContent('#set-log');
    assert.match(log, /or choose, with Palette beside Make a set, a PCX or an indexed PNG with the colours to use\n$/);
    assert.doesNotMatch(log, /--palette/);
    // A palette file chosen as a person does, then the same folder again.
    const chooser = s.page.waitForEvent('filechooser');
    await s.page.click('#set-palette');
    await (await chooser).setFiles(path.join(dir, 'demo.pcx'));
    await h.until(s.page, () => !document.getElementById('set-no-palette').hidden, null,
                  'No palette');
    assert.equal(await s.page.textContent('#set-palette'), 'Palette: demo.pcx');
    await h.dropFolder(s.page, path.join(dir, 'myset'), '#make-set');
    // The build's own note (the palette's note names the palette too).
    await h.until(s.page, () => /^Built .* on the palette of demo\.pcx/.test(
      document.getElementById('makers-note').textContent), null, 'the pinned build');
    const again = await s.page.textContent('#set-log');
    assert.ok(again.startsWith(pinned.out), again);
    assert.match(again, /take it away with No palette to have one palette made/);
    const files = await downloadedSet(s.page);
    for (const f of DATA_FILES)
      assert.ok(files.get(f).equals(fs.readFileSync(path.join(dir, 'myset-data', f))), f);
    await s.page.click('#set-no-palette');
    assert.equal(await s.page.isHidden('#set-no-palette'), true);
    assert.equal(await s.page.textContent('#set-palette'), 'Palette');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});
