#!/usr/bin/env node
// The page's figures for bench/run-bench, as one JSON object on standard
// output, each beside a floor measured in the same run:
//
// - processor time of every Chromium process (browser, renderers, GPU,
//   network, ...) per second of wall time, as a share of one core, while
//   the demo runs (state panel closed, and open) and while it is paused
//   with the panel open; each beside the floor page of its kind, measured
//   back to back, round after round (medians): a 320 x 200 canvas shown at
//   the page's own size and scaling, redrawing only a changed rectangle of
//   the mean size the demo changes at the page's own picture rate (both
//   measured on the page in that round, the rectangle by comparing its
//   pictures before the measurement), with, for the panel, a panel of as many
//   items whose changing values are written once a tick; paused, the same
//   canvas with nothing to do;
// - the time to the page's first frame beside a static page's first
//   paint (the page's HTML and style without its scripts) on loopback, and
//   on a throttled line (1.6 Mbit/s, 150 ms round trips, Chromium's network
//   emulation through CDP), served gzip-compressed as a web server would;
// - a first visit's requests (with the service worker, until it is
//   active) against the files the page has.
//
//   node bench/page-bench.js [--site DIR] [--seconds S] [--rounds N]
//
// It uses the page tests' harness (tests/web: playwright-core driving
// Debian's chromium, headless, --disable-gpu) on the real clock, at
// 1280 x 800.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('../tests/web/harness');

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const SITE = path.resolve(opt('--site', h.SITE));
const SECONDS = Number(opt('--seconds', '30'));
const ROUNDS = Number(opt('--rounds', '3'));
const sleep = ms => new Promise(r => setTimeout(r, ms));
const HZ = 100; // USER_HZ: /proc's clock ticks a second on Linux
const VIEWPORT = { width: 1280, height: 800 };
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The browser process `root` and every process under it.
function processTree(root) {
  const byParent = new Map();
  for (const pid of fs.readdirSync('/proc').filter(d => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(pid));
    } catch (e) { /* gone */ }
  }
  const out = [root];
  const walk = pid => {
    for (const child of byParent.get(pid) || []) {
      out.push(child);
      walk(child);
    }
  };
  walk(root);
  return out;
}

// User + system seconds of every Chromium process.
function cpuSeconds(root) {
  let total = 0;
  for (const pid of processTree(root)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(f[11]) + Number(f[12])) / HZ;
    } catch (e) { /* gone */ }
  }
  return total;
}

// Chromium's share of one core over `seconds`.
async function share(pid, seconds) {
  const c0 = cpuSeconds(pid);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  return (cpuSeconds(pid) - c0) / ((performance.now() - t0) / 1000);
}

// The static page: the page's own HTML and style without its scripts.
function staticSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'i3-static-'));
  const html = fs.readFileSync(path.join(SITE, 'index.html'), 'utf8')
    .replace(/<script\b[^>]*>[\s\S]*?<\/script>\s*/g, '')
    .replace(/<link rel="preload"[^>]*>\s*/g, '');
  fs.writeFileSync(path.join(dir, 'index.html'), html);
  for (const f of fs.readdirSync(SITE).filter(f => f.endsWith('.css') || f.endsWith('.png')))
    fs.copyFileSync(path.join(SITE, f), path.join(dir, f));
  return dir;
}

// The floor page of the page's kind (see the top).
const FLOOR = `<!doctype html><meta charset="utf-8"><title>floor</title>
<style>body{margin:0;background:#111;color:#eee;font:14px sans-serif}
#view{display:block;margin:0 auto;image-rendering:auto}.item{display:inline-block;width:15em}</style>
<canvas id="view"></canvas><div id="panel"></div>
<script>
const q = new URLSearchParams(location.search);
const [cssW, cssH, backW, backH, rate, w, h, items, changing] =
  ['cssW', 'cssH', 'backW', 'backH', 'rate', 'w', 'h', 'items', 'changing'].map(k => Number(q.get(k)));
const view = document.getElementById('view');
view.width = backW; view.height = backH;
view.style.width = cssW + 'px'; view.style.height = cssH + 'px';
const screen = document.createElement('canvas');
screen.width = 320; screen.height = 200;
const ctx = screen.getContext('2d', { alpha: false });
const viewCtx = view.getContext('2d', { alpha: false });
viewCtx.imageSmoothingEnabled = false;
const picture = ctx.createImageData(320, 200);
viewCtx.drawImage(screen, 0, 0, backW, backH);
const fx = backW / 320, fy = backH / 200;
let n = 0;
if (rate > 0) setInterval(() => {
  const x = (n * 7) % (320 - w + 1), y = (n * 3) % (200 - h + 1);
  ++n;
  for (let r = y; r < y + h; ++r)
    picture.data.fill(n & 255, (r * 320 + x) * 4, (r * 320 + x + w) * 4);
  ctx.putImageData(picture, 0, 0, x, y, w, h);
  viewCtx.drawImage(screen, x, y, w, h, x * fx, y * fy, w * fx, h * fy);
}, 1000 / rate);
const values = [];
for (let i = 0; i < items; ++i) {
  const s = document.createElement('span');
  s.className = 'item';
  s.textContent = 'item ' + i;
  document.getElementById('panel').append(s);
  values.push(s);
}
let tick = 0;
if (changing > 0) setInterval(() => {
  ++tick;
  for (let i = 0; i < changing; ++i) values[i].textContent = String(tick * (i + 1));
}, 65536 / 1193.182);
</script>`;

async function main() {
  // playwright-core as the page tests install it (tests/web/node_modules).
  const { chromium } = require(require.resolve('playwright-core', { paths: [path.join(__dirname, '..', 'tests', 'web')] }));
  const staticDir = staticSite();
  const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'i3-floor-'));
  fs.writeFileSync(path.join(floorDir, 'index.html'), FLOOR);
  const server = await h.serve(SITE, { static: staticDir, floor: floorDir });
  const compressed = await h.serve(SITE, { static: staticDir }, { compress: true });
  // The harness's browser, launched as a server so that its process (the
  // parent of every other) is known.
  const launched = await chromium.launchServer({
    executablePath: require('node:child_process').execFileSync('sh', ['-c', 'command -v chromium'],
                                                               { encoding: 'utf8' }).trim(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const browser = await chromium.connect(launched.wsEndpoint());
  const pid = launched.process().pid;
  const result = { rounds: ROUNDS, seconds: SECONDS };
  try {
    // Processor: the page, then its floor, each state, round after round.
    const STATES = [['running', false, false], ['running_panel', true, false], ['paused_panel', true, true]];
    const got = {};
    for (const [key] of STATES) got[key] = { page: [], floor: [], rate: [], area: [] };
    for (let r = 0; r < ROUNDS; ++r) {
      for (const [key, panel, paused] of STATES) {
        const s = await h.openPage(browser, server, { realTime: true });
        await h.waitRunning(s.page);
        await s.page.evaluate(on => {
          Learners.showPanel(on);
          // The pictures the page draws. While the opening act plays (before
          // the measurement) each is also compared with the last, for the
          // rectangle the demo really changes, whatever the page draws.
          window.pictures = { n: 0, changed: 0, w: 0, h: 0, diff: true, last: null };
          const draw = Module.onFrame;
          Module.onFrame = (ptr, x, y, w, h) => {
            const p = window.pictures;
            ++p.n;
            if (p.diff) {
              const now = Module.HEAPU8.slice(ptr, ptr + 256000);
              if (p.last) {
                let x0 = 320, x1 = -1, y0 = 200, y1 = -1;
                for (let i = 0; i < 64000; ++i) {
                  const j = 4 * i;
                  if (now[j] === p.last[j] && now[j + 1] === p.last[j + 1] && now[j + 2] === p.last[j + 2]) continue;
                  const px = i % 320, py = (i - px) / 320;
                  if (px < x0) x0 = px;
                  if (px > x1) x1 = px;
                  if (py < y0) y0 = py;
                  if (py > y1) y1 = py;
                }
                if (x1 >= 0) { ++p.changed; p.w += x1 - x0 + 1; p.h += y1 - y0 + 1; }
              }
              p.last = now;
            }
            return draw(ptr, x, y, w, h);
          };
        }, panel);
        await sleep(3000); // the opening act, then the idle animation
        await s.page.evaluate(() => { window.pictures.diff = false; window.pictures.last = null; });
        if (paused) {
          await s.page.evaluate(() => Learners.setPaused(true));
          await sleep(1000);
        }
        const t0 = await s.page.evaluate(() => [performance.now(), window.pictures.n]);
        got[key].page.push(await share(pid, SECONDS));
        const [t1, pics] = await s.page.evaluate(() => [performance.now(), window.pictures]);
        const view = await s.page.evaluate(() => {
          const v = document.getElementById('view');
          const r = v.getBoundingClientRect();
          return { cssW: r.width, cssH: r.height, backW: v.width, backH: v.height,
                   items: document.querySelectorAll('#state-panel .item').length };
        });
        await s.context.close();
        const count = pics.n - t0[1];
        const rate = paused ? 0 : count / ((t1 - t0[0]) / 1000);
        const w = pics.changed ? Math.max(1, Math.round(pics.w / pics.changed)) : 320;
        const hh = pics.changed ? Math.max(1, Math.round(pics.h / pics.changed)) : 200;
        got[key].rate.push(rate);
        got[key].area.push(w * hh);
        const q = new URLSearchParams({ ...view, rate, w, h: hh, items: panel ? view.items : 0,
                                        changing: panel && !paused ? 4 : 0 });
        const context = await browser.newContext({ viewport: VIEWPORT });
        const page = await context.newPage();
        await page.goto(`${server.url}fixtures/floor/index.html?${q}`);
        await sleep(1000);
        got[key].floor.push(await share(pid, SECONDS));
        await context.close();
      }
    }
    for (const [key] of STATES) {
      result[key] = median(got[key].page);
      result[key + '_floor'] = median(got[key].floor);
      result[key + '_all'] = got[key];
    }
    result.picture_rate = median(got.running.rate);
    result.picture_area = median(got.running.area); // the demo's changed rectangle

    // First frame and first paint, best of ROUNDS, alternating, on loopback
    // and on the throttled line.
    // A fresh context and page, on the throttled line when `line` is set.
    const freshPage = async (line, options = {}) => {
      const context = await browser.newContext({ viewport: VIEWPORT, ...options });
      const page = await context.newPage();
      if (line) {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
          offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 });
      }
      return { context, page };
    };
    const firstFrame = async (srv, line) => {
      const { context, page } = await freshPage(line, { serviceWorkers: 'block' });
      await page.goto(srv.url + 'index.html');
      const ms = await h.until(page, () => I3.timing.firstFrame, null, 'the first frame', 120000);
      await context.close();
      return ms;
    };
    const firstPaint = async (srv, line) => {
      const { context, page } = await freshPage(line);
      await page.goto(srv.url + 'fixtures/static/index.html');
      const ms = await h.until(page, () => {
        const e = performance.getEntriesByName('first-contentful-paint')[0] ||
                  performance.getEntriesByName('first-paint')[0];
        return e ? e.startTime : null;
      }, null, 'the static page\'s first paint', 60000);
      await context.close();
      return ms;
    };
    const frame = [], paint = [], slowFrame = [], slowPaint = [];
    for (let i = 0; i < ROUNDS; ++i) {
      frame.push(await firstFrame(server, false));
      paint.push(await firstPaint(server, false));
      slowFrame.push(await firstFrame(compressed, true));
      slowPaint.push(await firstPaint(compressed, true));
    }
    result.first_frame_ms = Math.min(...frame);
    result.static_paint_ms = Math.min(...paint);
    result.slow_first_frame_ms = Math.min(...slowFrame);
    result.slow_static_paint_ms = Math.min(...slowPaint);

    // A first visit's requests, until the service worker is active.
    const visit = await h.serve(SITE);
    const s = await h.openPage(browser, visit, { realTime: true, serviceWorkers: 'allow' });
    await h.waitRunning(s.page);
    await h.until(s.page, async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    }, null, 'the worker', 60000);
    await sleep(500);
    await s.context.close();
    result.first_visit_requests = visit.requests.length;
    result.first_visit_files = new Set(visit.requests).size;
    result.site_files = fs.readdirSync(SITE).length;
    await visit.close();
  } finally {
    await browser.close();
    await launched.close();
    await server.close();
    await compressed.close();
    fs.rmSync(staticDir, { recursive: true });
    fs.rmSync(floorDir, { recursive: true });
  }
  process.stdout.write(JSON.stringify(result) + '\n');
}

main().catch(e => {
  console.error(`page-bench: ${e.message}`);
  process.exit(1);
});
