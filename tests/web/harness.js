// What the page's tests share: a static HTTP server on loopback, headless
// Chromium (Debian's, through playwright-core) with every request that does
// not go to loopback aborted, the page's fake clock, and i3demo's trace of
// the same keys to compare with. Each test file is a process of its own
// (node --test runs them side by side): its server listens on a port the
// system gives, its scratch files go to a temporary folder of its own, and
// its tests share one browser, each in a fresh context (openPage).
'use strict';

const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
const SITE = process.env.I3_WEB_DIR || path.join(ROOT, 'build', 'web');
const I3DEMO = process.env.I3DEMO || path.join(ROOT, 'build', 'bin', 'i3demo');
const OUT = path.join(ROOT, 'build', 'web-test'); // what a person looks at: screenshots
const DATA_FILES = ['back.pcx', 'z0.act', 'z1.act', 'z2.act', 'z3.act', 'z4.act', 'zz.act',
                    'z5.act'];

// Timer tick n of the emulated PC comes n * 65536 / 1193182 s after the start.
const TICK_MS = 65536 / 1193.182;

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json' };

// Serves `root` (and, under /fixtures/NAME/, each folder of `fixtures`) on
// 127.0.0.1; anything else is 404. Resolves to { url, close, requests }.
// `options.redirects` maps paths to the address they redirect to (302);
// `options.compress` gzips every answer the browser accepts so, as a web
// server does.
function serve(root, fixtures = {}, options = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    const redirect = (options.redirects || {})[url.pathname];
    if (redirect) {
      res.writeHead(302, { location: redirect });
      res.end();
      return;
    }
    let base = root;
    let rel = decodeURIComponent(url.pathname);
    const m = rel.match(/^\/fixtures\/([^/]+)(\/.*)$/);
    if (m && fixtures[m[1]]) {
      base = fixtures[m[1]];
      rel = m[2];
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const target = path.resolve(base, '.' + rel);
    if (!target.startsWith(path.resolve(base) + path.sep) || !fs.existsSync(target) ||
        !fs.statSync(target).isFile()) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
    const type = TYPES[path.extname(target)] || 'application/octet-stream';
    if (options.compress && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      res.writeHead(200, { 'content-type': type, 'content-encoding': 'gzip' });
      fs.createReadStream(target).pipe(zlib.createGzip()).pipe(res);
      return;
    }
    res.writeHead(200, { 'content-type': type });
    fs.createReadStream(target).pipe(res);
  });
  return new Promise(resolve => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        close: () => new Promise(done => server.close(done)),
      });
    });
  });
}

// The server and the browser that the tests of one file share: started in
// the file's before(), given to stop() in its after(), which also removes
// the file's own temporary folders.
async function start(fixtures = {}) {
  const server = await serve(SITE, fixtures);
  try {
    return { server, browser: await launch() };
  } catch (e) {
    await server.close();
    throw e;
  }
}

async function stop({ server, browser } = {}, ...temporaries) {
  if (browser) await browser.close();
  if (server) await server.close();
  for (const dir of temporaries) if (dir) fs.rmSync(dir, { recursive: true, force: true });
}

// A temporary folder of this process, removed when it exits.
let scratch = null;
function scratchDir() {
  if (!scratch) {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'i3web-'));
    process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));
  }
  return scratch;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A fresh context and page: only loopback requests go out; the fake clock
// is installed paused at 0 (unless `realTime`), so time moves only by
// runFor. `init` runs in the page before its scripts. Service workers are
// blocked (request routing does not see a worker's requests) unless
// `serviceWorkers` is 'allow'.
async function openPage(browser, server, { query = '', viewport = { width: 1280, height: 800 },
                                           realTime = false, init = null, hasTouch = false,
                                           isMobile = false, serviceWorkers = 'block' } = {}) {
  const context = await browser.newContext({ viewport, hasTouch, isMobile, serviceWorkers });
  const blocked = [];
  await context.route('**/*', route => {
    const host = new URL(route.request().url()).hostname;
    if (host === '127.0.0.1' || host === 'localhost') return route.continue();
    blocked.push(route.request().url());
    return route.abort();
  });
  // The clock is paused on the context before it has a page: paused on a
  // page, it would first be paused in that page's about:blank, whose fake
  // time runs with real time from the moment it is injected, so that on a
  // busy machine it may have passed 0 already ("Cannot fast-forward to the
  // past").
  if (!realTime) await context.clock.pauseAt(0);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(String(e)));
  if (init) await page.addInitScript(init);
  await page.goto(server.url + 'index.html' + query);
  return { context, page, blocked, errors };
}

// Polls `fn` in the page until it is truthy (node's own timers: the page's
// are fake).
async function until(page, fn, arg, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await page.evaluate(fn, arg);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise(r => setTimeout(r, 20));
  }
}

async function waitRunning(page) {
  await until(page, () => document.body.dataset.state !== 'loading', null, 'the page to load');
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state !== 'running' && state !== 'ended')
    throw new Error(`page state ${state}: ${await page.textContent('#status')}`);
}

// Moves the fake clock to the middle of tick `t`'s period of the current
// run (t ticks delivered, the machine asleep until tick t + 1) and returns
// _ticks().
async function runToTick(session, t) {
  const [now, start] = await session.page.evaluate(() => [performance.now(), I3.timing.runStart]);
  const target = start + Math.floor((t + 0.5) * TICK_MS);
  if (target > now) await session.page.clock.runFor(target - now);
  return session.page.evaluate(() => Module._ticks());
}

const frameCrc = page => page.evaluate(() => Module._frame_crc());

// Runs i3demo headless with a key script and returns the trace as
// Map(tick -> crc of the last frame with that tick), its frames, its last
// line and the program's console output.
function headlessTrace(name, keys, { maxTicks = 400, dir = SITE } = {}) {
  const keyFile = path.join(scratchDir(), `${name}.keys`);
  const traceFile = path.join(scratchDir(), `${name}.trace`);
  fs.writeFileSync(keyFile, keys);
  fs.rmSync(traceFile, { force: true });
  const run = spawnSync(I3DEMO, ['--headless', '--dir', dir, '--keys', keyFile, '--trace',
                                 traceFile, '--max-ticks', String(maxTicks)],
                        { encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'] });
  if (run.error || !fs.existsSync(traceFile)) throw new Error(`${I3DEMO}: ${run.error || run.stderr}`);
  const stdout = run.stdout;
  const lines = fs.readFileSync(traceFile, 'utf8').trim().split('\n');
  const crcs = new Map();
  const frames = [];
  for (const line of lines) {
    const m = line.match(/^frame=\d+ tick=(\d+) act=(\d+) frm=\d+ ax=(-?\d+) ay=-?\d+ crc=([0-9a-f]{8})$/);
    if (!m) continue;
    const f = { tick: Number(m[1]), act: Number(m[2]), ax: Number(m[3]), crc: parseInt(m[4], 16) };
    frames.push(f);
    crcs.set(f.tick, f.crc);
  }
  return { crcs, frames, end: lines[lines.length - 1], stdout, status: run.status };
}

// A copy of the demo's data without `missing`, as a fixture folder.
function dataWithout(missing) {
  const dir = fs.mkdtempSync(path.join(scratchDir(), 'data-'));
  for (const f of DATA_FILES) if (f !== missing) fs.copyFileSync(path.join(SITE, f), path.join(dir, f));
  return dir;
}

// A drop of a folder as a file manager gives it, on `selector`: a
// DataTransfer whose items give FileSystemEntry objects (made up here, as a
// page cannot make real ones), the folder's entries read in batches of
// three, in name order.
async function dropFolder(page, dir, selector = '#screen') {
  const walk = d => fs.readdirSync(d).sort().map(name => {
    const p = path.join(d, name);
    return fs.statSync(p).isDirectory() ? { name, dir: walk(p) }
                                        : { name, b64: fs.readFileSync(p).toString('base64') };
  });
  const tree = { name: path.basename(dir), dir: walk(dir) };
  await page.evaluate(([root, sel]) => {
    const entry = (node, parent) => {
      const fullPath = `${parent}/${node.name}`;
      if (!node.dir) {
        const file = new File([Uint8Array.from(atob(node.b64), c => c.charCodeAt(0))], node.name);
        return { isFile: true, isDirectory: false, name: node.name, fullPath,
                 file: ok => Promise.resolve().then(() => ok(file)) };
      }
      const children = node.dir.map(child => entry(child, fullPath));
      return { isFile: false, isDirectory: true, name: node.name, fullPath,
               createReader: () => {
                 let at = 0;
                 return { readEntries: ok => {
                   const batch = children.slice(at, at + 3);
                   at += batch.length;
                   Promise.resolve().then(() => ok(batch));
                 } };
               } };
    };
    const top = entry(root, '');
    const dataTransfer = { types: ['Files'], files: [], dropEffect: 'none',
                           items: [{ kind: 'file', webkitGetAsEntry: () => top }] };
    const e = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(e, 'dataTransfer', { value: dataTransfer });
    document.querySelector(sel).dispatchEvent(e);
  }, [tree, selector]);
}

module.exports = { ROOT, SITE, OUT, I3DEMO, DATA_FILES, TICK_MS, serve, start, stop, launch,
                   openPage, until, waitRunning, runToTick, frameCrc, headlessTrace,
                   dataWithout, dropFolder };
