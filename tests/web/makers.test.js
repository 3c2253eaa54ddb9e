// The page for makers, end to end in headless Chromium with the clock
// paused: your own data by the file chooser, the folder chooser and a drop;
// what the loader refuses; sessions saved, replayed headless, played again
// and given by ?keys=; a script that does not parse; the screenshot.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const { I3DEMO, DATA_FILES } = h;
const TEST_DATA = process.env.I3_TEST_DATA || path.join(h.ROOT, 'build', 'bin', 'i3-test-data');
// The names the makers' copy of the test set has on disk: any case.
const UPLOAD_NAMES = { 'back.pcx': 'BACK.PCX', 'z0.act': 'Z0.ACT', 'z1.act': 'z1.Act',
                       'z2.act': 'z2.act', 'z3.act': 'Z3.act', 'z4.act': 'z4.ACT',
                       'zz.act': 'ZZ.act', 'z5.act': 'z5.act' };

let server;
let browser;
let tmp;
const dirs = {}; // folders of data sets and scripts
let testSet; // the trace of the test data set, no keys
let ownSet; // and of the demo's own

const mkdir = name => {
  const dir = path.join(tmp, name);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
};

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'i3makers-'));
  // The test data set as i3demo reads it, and a maker's copy of it: names
  // in any case, a file that is not data, and an older back.pcx (the
  // demo's own) one folder down, which the folder's own one wins over.
  dirs.testSet = mkdir('test-set');
  execFileSync(TEST_DATA, [dirs.testSet]);
  dirs.upload = mkdir('upload/my-acts');
  for (const f of DATA_FILES)
    fs.copyFileSync(path.join(dirs.testSet, f), path.join(dirs.upload, UPLOAD_NAMES[f]));
  fs.writeFileSync(path.join(dirs.upload, 'notes.txt'), 'not data\n');
  fs.mkdirSync(path.join(dirs.upload, 'old'));
  fs.copyFileSync(path.join(h.SITE, 'back.pcx'), path.join(dirs.upload, 'old', 'back.pcx'));
  // The demo's own set with the test set's back.pcx.
  dirs.mixed = mkdir('mixed');
  for (const f of DATA_FILES) fs.copyFileSync(path.join(h.SITE, f), path.join(dirs.mixed, f));
  fs.copyFileSync(path.join(dirs.testSet, 'back.pcx'), path.join(dirs.mixed, 'back.pcx'));
  // The demo's own set with z1.act cut short of its header.
  dirs.damaged = mkdir('damaged');
  for (const f of DATA_FILES) fs.copyFileSync(path.join(h.SITE, f), path.join(dirs.damaged, f));
  fs.writeFileSync(path.join(dirs.damaged, 'z1.act'),
                   fs.readFileSync(path.join(h.SITE, 'z1.act')).subarray(0, 50));
  dirs.keys = mkdir('keys');

  ({ server, browser } = await h.start({ keys: dirs.keys }));
  testSet = h.headlessTrace('makers-test-set', '', { dir: dirs.testSet });
  ownSet = h.headlessTrace('makers-own-set', '');
});

after(() => h.stop({ server, browser }, tmp));

// i3demo --headless on `dir` with the script at `keys` (relative to `cwd`,
// as the command line names it): its standard output and error.
function nativeRun(dir, keys = null, cwd = tmp) {
  const args = ['--headless', '--dir', dir, '--max-ticks', '400'];
  if (keys) args.push('--keys', keys);
  const r = spawnSync(I3DEMO, args, { cwd, encoding: 'latin1' });
  return { stdout: r.stdout, stderr: r.stderr, status: r.status };
}

// Advances the fake clock in steps of 1 ms until a run after the
// `before`-th has started (the run going ends at its next wait) and the
// page is in one of `states`.
async function nextRun(s, before, states = ['running']) {
  const end = Date.now() + 20000;
  for (;;) {
    const started = await s.page.evaluate(
      ([n, ok]) => I3Makers.runs > n && ok.includes(document.body.dataset.state), [before, states]);
    if (started) return;
    if (Date.now() > end) throw new Error(`no run after run ${before}`);
    await s.page.clock.runFor(1);
  }
}

const runs = s => s.page.evaluate(() => I3Makers.runs);

// The page, its file choosers caught by the test from the start (caught
// only from a waitForEvent, a chooser opened by a key press at once could
// open before Playwright catches it).
async function openPage(options) {
  const s = await h.openPage(browser, server, options);
  s.page.on('filechooser', () => {});
  await s.page.evaluate(() => 0);
  return s;
}

// _frame_crc() at each of `ticks`, as hex.
async function crcsAt(s, ticks) {
  const out = [];
  for (const t of ticks) {
    assert.equal(await h.runToTick(s, t), t, `ticks at checkpoint ${t}`);
    out.push([t, (await h.frameCrc(s.page)).toString(16)]);
  }
  return out;
}

function assertTrace(seen, trace, what) {
  for (const [t, crc] of seen) {
    assert.ok(trace.crcs.has(t), `${what}: the trace has a frame at tick ${t}`);
    assert.equal(crc, trace.crcs.get(t).toString(16), `${what}: frame_crc at tick ${t}`);
  }
}

// Clicks (or, with `keyboard`, focuses and presses Enter on) a button that
// opens a file chooser, and gives it `files`.
async function choose(s, button, files, keyboard = false) {
  const chooser = s.page.waitForEvent('filechooser');
  if (keyboard) {
    await s.page.focus(button);
    await s.page.keyboard.press('Enter');
  } else {
    await s.page.click(button);
  }
  await (await chooser).setFiles(files);
}

async function downloadOf(s, button) {
  const download = s.page.waitForEvent('download');
  await s.page.click(button);
  const d = await download;
  return { name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) };
}

// A drop of `files` ([name, path]) on the canvas, as a page's script sees
// one from outside: the DataTransfer's items give no entries.
async function drop(s, files) {
  const payload = files.map(([name, p]) => [name, fs.readFileSync(p).toString('base64')]);
  await s.page.evaluate(list => {
    const dt = new DataTransfer();
    for (const [name, b64] of list)
      dt.items.add(new File([Uint8Array.from(atob(b64), c => c.charCodeAt(0))], name));
    const target = document.getElementById('screen');
    for (const type of ['dragenter', 'dragover', 'drop'])
      target.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, payload);
}

const topFiles = dir => fs.readdirSync(dir).map(f => path.join(dir, f))
  .filter(p => fs.statSync(p).isFile());

const CHECKPOINTS = [3, 10, 40, 80, 150];

// The three ways in, one loading path: each plays the maker's set as
// i3demo plays the test set's folder.
const WAYS = {
  'the file chooser': s => choose(s, '#load-files', topFiles(dirs.upload)),
  'the folder chooser, by keyboard': s => choose(s, '#load-folder', dirs.upload, true),
  'a drop': s => drop(s, topFiles(dirs.upload).map(p => [path.basename(p), p])),
  'a drop of the folder': s => h.dropFolder(s.page, dirs.upload),
};

for (const [way, load] of Object.entries(WAYS)) {
  test(`the test set loaded by ${way} plays as i3demo --headless on its folder`, async () => {
    const s = await openPage();
    try {
      await h.waitRunning(s.page);
      assert.equal(await h.runToTick(s, 20), 20);
      const requests = server.requests.length;
      const before = await runs(s);
      await load(s);
      await nextRun(s, before);
      assert.equal(await s.page.evaluate(() => Module._ticks()), 0, 'ticks from 0');
      // Clicked, the button gives the keys back to the demo; activated from
      // the keyboard, it keeps the focus.
      assert.equal(await s.page.evaluate(() => document.activeElement.id),
                   way.endsWith('by keyboard') ? 'load-folder' : '',
                   'the focus after the load');
      assertTrace(await crcsAt(s, CHECKPOINTS), testSet, way);
      assert.notEqual(testSet.crcs.get(40), ownSet.crcs.get(40), 'the sets look different');
      assert.equal(await s.page.textContent('#console'), testSet.stdout);
      assert.match(await s.page.textContent('#makers-note'),
                   /^Loaded your back\.pcx, z0\.act, z1\.act, z2\.act, z3\.act, z4\.act, zz\.act, z5\.act; the demo starts again on them\.$/);
      assert.equal(server.requests.length, requests, 'nothing was asked of the server');
      assert.deepEqual(s.blocked, []);
      assert.deepEqual(s.errors, []);
      if (way === 'the file chooser') {
        fs.mkdirSync(h.OUT, { recursive: true });
        await s.page.screenshot({ path: path.join(h.OUT, 'makers-loaded.png'), fullPage: true });
      }
    } finally {
      await s.context.close();
    }
  });
}

test('a back.pcx alone plays with the demo\'s own acts; other files change nothing', async () => {
  const mixed = h.headlessTrace('makers-mixed', '', { dir: dirs.mixed });
  const s = await openPage();
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 5), 5);
    await drop(s, [['readme.txt', path.join(dirs.upload, 'notes.txt')]]);
    assert.match(await s.page.textContent('#makers-note'), /nothing changed/);
    const before = await runs(s);
    await drop(s, [['Back.PCX', path.join(dirs.testSet, 'back.pcx')]]);
    await nextRun(s, before);
    assertTrace(await crcsAt(s, CHECKPOINTS), mixed, 'back.pcx alone');
    assert.notEqual(mixed.crcs.get(40), testSet.crcs.get(40));
    assert.notEqual(mixed.crcs.get(40), ownSet.crcs.get(40));
    assert.match(await s.page.textContent('#makers-note'),
                 /^Loaded your back\.pcx \(the demo's own files for the rest\); the demo starts again on them\.$/);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }
});

test('a damaged z1.act shows " ACT file error !!! " and the reason i3demo gives', async () => {
  const native = nativeRun(dirs.damaged);
  assert.ok(native.stdout.includes(' ACT file error !!! '));
  // i3demo's reason, then its own last line of what to do (--dir,
  // I3DEMO_DATA), which is the command's and not the page's.
  const advice = native.stderr.indexOf('i3demo could not start: ');
  assert.ok(advice > 0, native.stderr);
  const reasons = native.stderr.slice(0, advice);
  assert.match(reasons, /^z1\.act: .+\n$/);
  assert.match(native.stderr.slice(advice), /^i3demo could not start: z1\.act in .+\n$/);
  const s = await openPage();
  try {
    await h.waitRunning(s.page);
    assert.equal(await s.page.isHidden('#stderr'), true);
    const before = await runs(s);
    await choose(s, '#load-files', [path.join(dirs.damaged, 'z1.act')]);
    await nextRun(s, before, ['running', 'ended']);
    await h.runToTick(s, 40);
    await h.until(s.page, () => document.body.dataset.state === 'ended', null, 'the refusal');
    assert.equal(await s.page.textContent('#console'), native.stdout);
    assert.equal(await s.page.textContent('#stderr'), reasons);
    assert.equal(await s.page.isVisible('#stderr'), true);
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'makers-refused.png') });
    // Loading the good file again clears it.
    const again = await runs(s);
    await choose(s, '#load-files', [path.join(h.SITE, 'z1.act')]);
    await nextRun(s, again);
    assert.equal(await s.page.isHidden('#stderr'), true);
    assertTrace(await crcsAt(s, [10, 40]), ownSet, 'the own z1.act again');
  } finally {
    await s.context.close();
  }
});

// The session: kp4 held from tick 29 to 59 and kp7 from 89 to 91, as a
// player's keys, with checkpoints around each change.
const SESSION_CHECKPOINTS = [10, 29, 30, 45, 59, 60, 61, 89, 90, 91, 92, 120];
const SESSION_KEYS = [[29, 'Numpad4', 'down'], [59, 'Numpad4', 'up'], [89, 'Numpad7', 'down'],
                      [91, 'Numpad7', 'up']];
const SESSION_SCRIPT = '# i3demo --save-keys: a live session; replay it with --headless --keys FILE\n' +
                       '30 down kp4\n60 up kp4\n90 down kp7\n92 up kp7\n';

async function playSession(s, keys = SESSION_KEYS, checkpoints = SESSION_CHECKPOINTS) {
  const seen = [];
  const due = [...keys];
  for (const t of checkpoints) {
    while (due.length && due[0][0] < t) {
      const [at, code, dir] = due.shift();
      assert.equal(await h.runToTick(s, at), at);
      await (dir === 'down' ? s.page.keyboard.down(code) : s.page.keyboard.up(code));
    }
    seen.push(...await crcsAt(s, [t]));
  }
  return seen;
}

test('a session saved, replayed headless, played again by Play keys and by ?keys= gives the same frames', async () => {
  let session;
  let saved;
  const s = await openPage();
  try {
    await h.waitRunning(s.page);
    session = await playSession(s);
    saved = await downloadOf(s, '#save-keys');
    assert.equal(saved.name, 'i3demo-keys.txt');
    assert.equal(saved.bytes.toString('latin1'), SESSION_SCRIPT);
    assert.equal(await s.page.evaluate(() => document.activeElement === document.body), true);
    // Replayed headless on the same data: the page's frames.
    const file = path.join(dirs.keys, 'session.keys');
    fs.writeFileSync(file, saved.bytes);
    const replay = h.headlessTrace('makers-session', saved.bytes.toString('latin1'));
    assertTrace(session, replay, 'headless replay');
    assert.notEqual(replay.crcs.get(45), ownSet.crcs.get(45), 'the keys changed the picture');
    assert.notEqual(replay.crcs.get(120), ownSet.crcs.get(120));

    // Play keys, by keyboard, from a fresh start; a live key joins at 130.
    const before = await runs(s);
    await choose(s, '#play-keys', file, true);
    await nextRun(s, before);
    // The button kept the focus; Escape gives the keys back to the demo.
    assert.equal(await s.page.evaluate(() => document.activeElement.id), 'play-keys');
    await s.page.keyboard.press('Escape');
    assert.match(await s.page.textContent('#makers-note'), /^Playing session\.keys from the start/);
    const played = await playSession(s, [[130, 'Numpad6', 'down'], [150, 'Numpad6', 'up']],
                                     [...SESSION_CHECKPOINTS, 131, 140, 151, 170]);
    const joined = h.headlessTrace('makers-joined', SESSION_SCRIPT + '131 down kp6\n151 up kp6\n');
    assertTrace(played, joined, 'Play keys with a live key joining');
    assert.deepEqual(played.slice(0, session.length), session);
    assert.notEqual(joined.crcs.get(140), replay.crcs.get(140), 'the live key changed the picture');
    // Saved again: the script's events and the live ones, in time order.
    const both = await downloadOf(s, '#save-keys');
    assert.equal(both.bytes.toString('latin1'), SESSION_SCRIPT + '131 down kp6\n151 up kp6\n');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
  }

  const k = await openPage({ query: '?keys=fixtures/keys/session.keys' });
  try {
    await h.waitRunning(k.page);
    assert.deepEqual(await crcsAt(k, SESSION_CHECKPOINTS), session, '?keys= plays the session');
    assert.ok(server.requests.includes('/fixtures/keys/session.keys'));
    assert.deepEqual(k.errors, []);
  } finally {
    await k.context.close();
  }
});

// What a script may hold, as the native parser takes it: tick 0 events,
// lines in any order, same-tick lines in file order, tap, comments, blank
// lines, CR LF.
const FEATURES_SCRIPT = '# pushed right from the start, then a walk and a jump\n' +
                        '40 down kp4     # lines in any order\n' +
                        '20 up kp6\r\n' +
                        '\n' +
                        '0 down kp6\n' +
                        '70 up kp4\n' +
                        '70 tap kp7      # the same tick: after the up\n';
const FEATURES_CHECKPOINTS = [0, 1, 10, 20, 21, 40, 41, 55, 70, 71, 72, 100];

test('?keys= and Play keys feed a script as i3demo --headless --keys does', async () => {
  const native = h.headlessTrace('makers-features', FEATURES_SCRIPT);
  assert.notEqual(native.crcs.get(10), ownSet.crcs.get(10), 'kp6 from tick 0 shows');
  assert.notEqual(native.crcs.get(72), ownSet.crcs.get(72));
  const file = path.join(dirs.keys, 'features.keys');
  fs.writeFileSync(file, FEATURES_SCRIPT);
  const k = await openPage({ query: '?keys=fixtures/keys/features.keys' });
  try {
    await h.waitRunning(k.page);
    assertTrace(await crcsAt(k, FEATURES_CHECKPOINTS), native, '?keys=');
    // Run again plays without it: the script was for that run.
    await h.runToTick(k, 110);
    await k.page.keyboard.down('Escape');
    await h.runToTick(k, 111);
    await k.page.keyboard.up('Escape');
    await h.runToTick(k, 200);
    await k.page.keyboard.press('Space');
    await h.runToTick(k, 210);
    await h.until(k.page, () => document.body.dataset.state === 'ended', null, 'the end');
    await k.page.click('#again');
    await h.until(k.page, () => document.body.dataset.state === 'running', null, 'the run again');
    assertTrace(await crcsAt(k, [10, 72]), ownSet, 'Run again');
    // Play keys, later in the same page.
    const before = await runs(k);
    await choose(k, '#play-keys', file);
    await nextRun(k, before);
    assertTrace(await crcsAt(k, FEATURES_CHECKPOINTS), native, 'Play keys');
    assert.deepEqual(k.errors, []);
  } finally {
    await k.context.close();
  }
});

test('a script that does not parse shows FILE:LINE: reason; by ?keys= the run does not start', async () => {
  const fixtures = path.join(tmp, 'native-cwd');
  const rel = path.join('fixtures', 'keys', 'bad.keys');
  fs.mkdirSync(path.join(fixtures, 'fixtures', 'keys'), { recursive: true });
  const badScript = '10 tap kp4\n\n# a comment\n20 down kp99\n';
  fs.writeFileSync(path.join(dirs.keys, 'bad.keys'), badScript);
  fs.writeFileSync(path.join(fixtures, rel), badScript);
  const native = nativeRun(h.SITE, rel, fixtures);
  assert.equal(native.status, 2);
  assert.equal(native.stderr, "fixtures/keys/bad.keys:4: unknown key 'kp99'\n");

  // Past the bound, streamed without a length; a NUL shown escaped.
  fs.writeFileSync(path.join(dirs.keys, 'big.keys'), '0 tap kp4\n'.repeat((16 << 20) / 10 + 1));
  fs.writeFileSync(path.join(dirs.keys, 'nul.keys'), '10 t\0ap kp7\n');
  const cases = [['?keys=fixtures/keys/bad.keys', native.stderr],
                 ['?keys=fixtures/keys/none.keys',
                  "?keys: cannot read 'fixtures/keys/none.keys' (404 Not Found)\n"],
                 ['?keys=', '?keys: no key script given\n'],
                 ['?keys=fixtures/keys/big.keys',
                  "?keys: 'fixtures/keys/big.keys' holds more than 16 MiB, more than a key " +
                  'script may\n'],
                 ['?keys=fixtures/keys/nul.keys',
                  "fixtures/keys/nul.keys:1: action 't\\x00ap' is not down, up or tap\n"]];
  for (const [query, says] of cases) {
    const s = await openPage({ query });
    try {
      await h.until(s.page, () => document.body.dataset.state !== 'loading', null, 'the page');
      await s.page.clock.runFor(1000);
      assert.equal(await s.page.evaluate(() => document.body.dataset.state), 'error', query);
      assert.equal(await s.page.textContent('#stderr'), says, query);
      assert.equal(await runs(s), 0, `${query}: no run`);
      assert.equal(await s.page.evaluate(() => Module._ticks()), 0);
      assert.equal(await s.page.textContent('#console'), '');
      assert.deepEqual(s.errors, []);
    } finally {
      await s.context.close();
    }
  }

  // Play keys with it: said, and the run goes on as it was.
  const s = await openPage();
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 10), 10);
    await choose(s, '#play-keys', path.join(dirs.keys, 'bad.keys'));
    await h.until(s.page, () => !document.getElementById('stderr').hidden, null, 'the message');
    assert.equal(await s.page.textContent('#stderr'), "bad.keys:4: unknown key 'kp99'\n");
    assert.match(await s.page.textContent('#makers-note'), /the run goes on as it was/);
    assert.equal(await runs(s), 1);
    // One past the bound: refused by its size, unread.
    await choose(s, '#play-keys', path.join(dirs.keys, 'big.keys'));
    await h.until(s.page, () => document.getElementById('stderr').textContent.includes('big.keys'),
                  null, 'the refusal');
    assert.equal(await s.page.textContent('#stderr'),
                 "bad.keys:4: unknown key 'kp99'\n'big.keys' holds more than 16 MiB, more than a " +
                 'key script may\n');
    assert.match(await s.page.textContent('#makers-note'), /the run goes on as it was/);
    assert.equal(await runs(s), 1);
    assertTrace(await crcsAt(s, [20, 40]), ownSet, 'the run going on');
  } finally {
    await s.context.close();
  }
});

test('the screenshot is the canvas\'s picture, 320 x 200', async () => {
  const s = await openPage();
  try {
    await h.waitRunning(s.page);
    assert.equal(await h.runToTick(s, 40), 40);
    const shot = await downloadOf(s, '#screenshot');
    assert.equal(shot.name, 'i3demo-40.png');
    assert.deepEqual([...shot.bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
    const compared = await s.page.evaluate(async b64 => {
      const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = new OffscreenCanvas(image.width, image.height);
      const ctx = c.getContext('2d');
      ctx.drawImage(image, 0, 0);
      const png = ctx.getImageData(0, 0, image.width, image.height).data;
      const screen = document.getElementById('screen').getContext('2d')
        .getImageData(0, 0, 320, 200).data;
      let differ = 0;
      const colours = new Set();
      for (let i = 0; i < screen.length; i += 4) {
        if (png[i] !== screen[i] || png[i + 1] !== screen[i + 1] || png[i + 2] !== screen[i + 2])
          ++differ;
        colours.add((png[i] << 16) | (png[i + 1] << 8) | png[i + 2]);
      }
      return { w: image.width, h: image.height, differ, colours: colours.size };
    }, shot.bytes.toString('base64'));
    assert.deepEqual([compared.w, compared.h, compared.differ], [320, 200, 0]);
    assert.ok(compared.colours > 16, `${compared.colours} colours`);
    assert.equal(await s.page.evaluate(() => document.activeElement === document.body), true);
  } finally {
    await s.context.close();
  }
});

test('at 360 px the makers\' controls fit, are reached by Tab and play a set', async () => {
  const s = await openPage({ viewport: { width: 360, height: 740 },
                                               hasTouch: true });
  try {
    await h.waitRunning(s.page);
    const layout = await s.page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth,
      buttons: Array.from(document.querySelectorAll('#makers-bar button'), b => {
        const r = b.getBoundingClientRect();
        return { id: b.id, left: r.left, right: r.right, tab: b.tabIndex };
      }),
    }));
    assert.ok(layout.scroll <= 360, `scroll width ${layout.scroll}`);
    assert.deepEqual(layout.buttons.map(b => b.id),
                     ['load-files', 'load-folder', 'play-keys', 'save-keys', 'screenshot',
                      'make-set', 'set-palette', 'set-no-palette', 'set-zip']);
    for (const b of layout.buttons) {
      assert.ok(b.left >= 0 && b.right <= 360, `${b.id} within the width`);
      assert.equal(b.tab, 0, `${b.id} in the Tab order`);
    }
    // Tab reaches Load data from the page.
    let focused = '';
    for (let i = 0; i < 40 && focused !== 'load-files'; ++i) {
      await s.page.keyboard.press('Tab');
      focused = await s.page.evaluate(() => document.activeElement.id);
    }
    assert.equal(focused, 'load-files');
    const before = await runs(s);
    const chooser = s.page.waitForEvent('filechooser');
    await s.page.keyboard.press('Enter');
    await (await chooser).setFiles(topFiles(dirs.upload));
    await nextRun(s, before);
    assertTrace(await crcsAt(s, [10, 40]), testSet, 'at 360 px');
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'makers-loaded-360.png'), fullPage: true });
  } finally {
    await s.context.close();
  }
});
