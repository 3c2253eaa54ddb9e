#!/usr/bin/env node
// The page's figures for bench/run-bench, as one JSON object on standard
// output: the processor time of Chromium's renderer and GPU processes per
// second of wall time while the demo runs (state panel closed and open) and
// while it is paused, and the time to the page's first frame beside a
// static page's first paint, both on loopback.
//
//   node bench/page-bench.js [--site DIR] [--seconds S] [--rounds N]
//
// It uses the page tests' harness (tests/web: playwright-core driving
// Debian's chromium, headless, every request but loopback's aborted) on
// the real clock, in a 1280 x 800 viewport.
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
const SECONDS = Number(opt('--seconds', '20'));
const ROUNDS = Number(opt('--rounds', '5'));
const sleep = ms => new Promise(r => setTimeout(r, ms));
const HZ = 100; // USER_HZ: /proc's clock ticks a second on Linux

// Every process under `root` with its type (renderer, gpu-process, ...).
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
  const out = [];
  const walk = pid => {
    for (const child of byParent.get(pid) || []) {
      let cmd = '';
      try { cmd = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8'); } catch (e) { continue; }
      const m = cmd.match(/--type=([a-z-]+)/);
      out.push({ pid: child, type: m ? m[1] : 'browser' });
      walk(child);
    }
  };
  walk(root);
  return out;
}

// User + system seconds of the renderer and GPU processes under `root`.
function cpuSeconds(root) {
  let total = 0;
  for (const p of processTree(root)) {
    if (p.type !== 'renderer' && p.type !== 'gpu-process') continue;
    try {
      const stat = fs.readFileSync(`/proc/${p.pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(f[11]) + Number(f[12])) / HZ;
    } catch (e) { /* gone */ }
  }
  return total;
}

// The renderer and GPU processes' share of one core over `seconds`.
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
    .replace(/<script\b[^>]*><\/script>\s*/g, '');
  fs.writeFileSync(path.join(dir, 'index.html'), html);
  for (const f of fs.readdirSync(SITE).filter(f => f.endsWith('.css') || f.endsWith('.png')))
    fs.copyFileSync(path.join(SITE, f), path.join(dir, f));
  return dir;
}

async function main() {
  // playwright-core as the page tests install it (tests/web/node_modules).
  const { chromium } = require(require.resolve('playwright-core', { paths: [path.join(__dirname, '..', 'tests', 'web')] }));
  const staticDir = staticSite();
  const server = await h.serve(SITE, { static: staticDir });
  // The harness's browser, launched as a server so that its process (the
  // parent of the renderers and the GPU process) is known.
  const launched = await chromium.launchServer({
    executablePath: require('node:child_process').execFileSync('sh', ['-c', 'command -v chromium'],
                                                               { encoding: 'utf8' }).trim(),
    headless: true,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const browser = await chromium.connect(launched.wsEndpoint());
  const pid = launched.process().pid;
  const result = {};
  try {

    const s = await h.openPage(browser, server, { realTime: true });
    await h.waitRunning(s.page);
    await s.page.evaluate(() => Learners.showPanel(false));
    await sleep(3000); // the opening act, then the idle animation
    result.running = await share(pid, SECONDS);
    await s.page.evaluate(() => Learners.showPanel(true));
    await sleep(1000);
    result.running_panel = await share(pid, SECONDS);
    await s.page.evaluate(() => Learners.setPaused(true));
    await sleep(1000);
    result.paused_panel = await share(pid, SECONDS);
    await s.context.close();

    // First frame and first paint, best of ROUNDS, alternating.
    const frame = [];
    const paint = [];
    for (let i = 0; i < ROUNDS; ++i) {
      const p = await h.openPage(browser, server, { realTime: true });
      await h.until(p.page, () => I3.timing.firstFrame !== null, null, 'the first frame');
      frame.push(await p.page.evaluate(() => I3.timing.firstFrame));
      await p.context.close();
      const q = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await q.newPage();
      await page.goto(server.url + 'fixtures/static/index.html');
      const fp = await h.until(page, () => {
        const e = performance.getEntriesByName('first-contentful-paint')[0] ||
                  performance.getEntriesByName('first-paint')[0];
        return e ? e.startTime : null;
      }, null, 'the static page\'s first paint');
      paint.push(fp);
      await q.close();
    }
    result.first_frame_ms = Math.min(...frame);
    result.static_paint_ms = Math.min(...paint);
  } finally {
    await browser.close();
    await launched.close();
    await server.close();
    fs.rmSync(staticDir, { recursive: true });
  }
  process.stdout.write(JSON.stringify(result) + '\n');
}

main().catch(e => {
  console.error(`page-bench: ${e.message}`);
  process.exit(1);
});
