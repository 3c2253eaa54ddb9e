// The page's loading as a first and a returning visitor meet it, on the
// real clock with the service worker: the module compiled from the page's
// head, the first frame before the panel's first fill, each file
// downloaded once on a first visit (the worker takes the rest from the
// HTTP cache), and a new build announced to an open page, which keeps its
// own build's files until Reload.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');

const ROOT = path.resolve(__dirname, '..', '..');
let browser;

before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

// A copy of the built page that a test may rebuild.
function siteCopy() {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'i3web-site-'));
  for (const f of fs.readdirSync(h.SITE)) fs.copyFileSync(path.join(h.SITE, f), path.join(site, f));
  return site;
}

// The worker of the site's files as `make web` writes it.
function writeWorker(site) {
  const sw = execFileSync(path.join(ROOT, 'scripts', 'web-file-list'),
                          { cwd: site, input: fs.readFileSync(path.join(ROOT, 'src', 'web', 'sw.js.in')) });
  fs.writeFileSync(path.join(site, 'sw.js'), sw);
}

const workerActive = page => h.until(page, async () => {
  const r = navigator.serviceWorker && await navigator.serviceWorker.getRegistration();
  return !!(r && r.active && r.active.state === 'activated');
}, null, 'the worker active', 20000);

test('a first visit downloads each file once; the worker installs after the first frame, from the HTTP cache', async () => {
  const server = await h.serve(h.SITE);
  const s = await h.openPage(browser, server, {
    realTime: true, serviceWorkers: 'allow',
    init: () => {
      // When the worker was registered and the panel first filled, beside the first frame.
      window.marks = {};
      const register = ServiceWorkerContainer.prototype.register;
      ServiceWorkerContainer.prototype.register = function (...a) {
        window.marks.register = performance.now();
        return register.apply(this, a);
      };
      new MutationObserver(() => {
        const v = document.querySelector('[data-value="ticks"]');
        if (v && v.textContent && !window.marks.panel) window.marks.panel = performance.now();
      }).observe(document, { subtree: true, childList: true, characterData: true });
    },
  });
  try {
    await h.waitRunning(s.page);
    await workerActive(s.page);
    const cached = await s.page.evaluate(async () => {
      const c = await caches.open((await caches.keys())[0]);
      return (await c.keys()).map(r => new URL(r.url).pathname);
    });
    // Every file of the site but the studio's (Make a set's, cached only
    // once a maker asks for it), which is neither cached nor downloaded.
    const files = fs.readdirSync(h.SITE).filter(f => f !== 'sw.js');
    const studio = files.filter(f => f.startsWith('studio'));
    assert.ok(studio.length > 0, 'the site has a studio');
    for (const f of files.filter(f => !studio.includes(f)))
      assert.ok(cached.includes('/' + f), `${f} is in the worker's cache`);
    for (const f of studio) {
      assert.ok(!cached.includes('/' + f), `${f} is not cached before it is asked for`);
      assert.ok(!server.requests.includes('/' + f), `${f} is not downloaded`);
    }
    assert.ok(cached.includes('/'), 'the page by its folder address');
    const counts = new Map();
    for (const p of server.requests) counts.set(p, (counts.get(p) || 0) + 1);
    // The favicon is fetched by the browser itself, outside the page's HTTP
    // cache, so the worker asks for it once more.
    const twice = [...counts].filter(([p, n]) => n > (p === '/icon-32.png' ? 2 : 1));
    assert.deepEqual(twice, [], 'no file asked for twice');
    assert.ok(counts.get('/i3demo.wasm') === 1 && counts.get('/index.html') === 1);
    const [marks, first] = await s.page.evaluate(() => [window.marks, I3.timing.firstFrame]);
    assert.ok(marks.register >= first, 'registered after the first frame');
    assert.ok(marks.panel >= first, 'the panel filled after the first frame');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await server.close();
  }
});

test('while the module comes the status says how much has; its compile starts in the head', async () => {
  const server = await h.serve(h.SITE);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  // Every text the status line shows.
  await page.addInitScript(() => {
    window.statusTexts = [];
    addEventListener('DOMContentLoaded', () => {
      const status = document.getElementById('status');
      window.statusTexts.push(status.textContent);
      new MutationObserver(() => window.statusTexts.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });
  });
  try {
    // A line of 8 Mbit/s: the module takes a second or two to come.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 1e6, uploadThroughput: 1e6 });
    const seen = [];
    page.on('request', r => seen.push(r.url().split('/').pop()));
    await page.goto(server.url + 'index.html');
    // The module is asked for before any of the page's scripts.
    assert.ok(seen.indexOf('i3demo.wasm') >= 0 && seen.indexOf('i3demo.wasm') < seen.indexOf('core.js'),
              `requests in order: ${seen.join(' ')}`);
    assert.match(await page.textContent('#status'), /^Loading the demo…/);
    await h.until(page, () => document.body.dataset.state !== 'loading', null, 'the page to load', 60000);
    await h.waitRunning(page);
    const texts = await page.evaluate(() => window.statusTexts);
    assert.ok(texts.some(t => /^Loading the demo… (\d+ %|\d+ KB)$/.test(t)), `the status said: ${texts.join(' | ')}`);
  } finally {
    await context.close();
    await server.close();
  }
});

test('a new build is announced to an open page, which keeps its own files until Reload', async () => {
  const site = siteCopy();
  const server = await h.serve(site);
  const s = await h.openPage(browser, server, { realTime: true, serviceWorkers: 'allow' });
  try {
    await h.waitRunning(s.page);
    await workerActive(s.page);
    await h.until(s.page, () => navigator.serviceWorker.controller !== null, null, 'the worker in control');
    const [oldCache] = await s.page.evaluate(async () => caches.keys());
    const oldWorker = fs.readFileSync(path.join(site, 'moments-worker.js'), 'utf8');
    assert.equal(await s.page.isHidden('#update'), true);

    // The next build: one file changed, the worker written anew.
    fs.appendFileSync(path.join(site, 'moments-worker.js'), '\n// the next build\n');
    writeWorker(site);
    await s.page.evaluate(() => I3Player.checkForUpdate());
    await h.until(s.page, () => !document.getElementById('update').hidden, null, 'the announcement', 20000);
    assert.match(await s.page.textContent('#update'), /A new version is ready/);
    // The open page is still served its own build's files.
    assert.equal(await s.page.evaluate(async () => (await fetch('moments-worker.js')).text()), oldWorker);
    assert.equal(await s.page.evaluate(() => Module._ticks() > 0 && document.body.dataset.state), 'running');

    const reloaded = s.page.waitForEvent('framenavigated', f => f === s.page.mainFrame());
    await s.page.click('#update-reload');
    await reloaded;
    await s.page.waitForLoadState('load');
    await h.until(s.page, old => caches.keys().then(k => k.length === 1 && k[0] !== old), oldCache,
                  'the new build\'s cache alone', 20000);
    await h.waitRunning(s.page);
    assert.match(await s.page.evaluate(async () => (await fetch('moments-worker.js')).text()), /the next build/);
    assert.equal(await s.page.isHidden('#update'), true);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await server.close();
    fs.rmSync(site, { recursive: true });
  }
});
