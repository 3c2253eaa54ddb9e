// Nothing the page is given freezes it, on the real clock: a link to the
// furthest tick and a seek replay in slices (a click acts within 200 ms
// meanwhile, and Cancel stops where the replay is); ?data= and ?keys=
// follow no redirect to another site; a 30 ms press of a pad's button
// acts; a file too big for Load data is named in its one line.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness');

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { if (browser) await browser.close(); });

const link = (script, tick) => `#keys=${zlib.deflateRawSync(Buffer.from(script)).toString('base64url')}&tick=${tick}`;
// An hour of play: a walk, a punch and a push every 40 ticks.
function anHour() {
  let script = '';
  for (let t = 10; t < 65536; t += 40)
    script += `${t} down kp4\n${t + 15} up kp4\n${t + 20} tap kp5\n${t + 25} down kp6\n${t + 35} up kp6\n`;
  return script;
}

// How long a click on the On-screen keys toggle waits for the page (from
// the input's time stamp to its handler), and that it acted.
async function clickDelay(page) {
  const before = await page.getAttribute('#touch-toggle', 'aria-pressed');
  await page.evaluate(() => {
    window.clickDelay = null;
    document.getElementById('touch-toggle').addEventListener('click', e => {
      window.clickDelay = performance.now() - e.timeStamp;
    }, { once: true });
  });
  const box = await page.locator('#touch-toggle').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const delay = await h.until(page, () => window.clickDelay, null, 'the click');
  assert.notEqual(await page.getAttribute('#touch-toggle', 'aria-pressed'), before, 'the click acted');
  await page.evaluate(() => document.getElementById('touch-toggle').click()); // as it was
  return delay;
}

const catchingUp = page => h.until(page, () => Module._moments_catching_up() === 1, null, 'the replay', 20000);

test('a link to tick 65536 and a seek answer clicks within 200 ms on the way, and Cancel stops where they are', async () => {
  const server = await h.serve(h.SITE);
  const s = await h.openPage(browser, server, { realTime: true, query: link(anHour(), 65536) });
  try {
    // A slower processor (a phone's): the replays take long enough to be
    // clicked during, and the page must still answer within 200 ms.
    const cdp = await s.context.newCDPSession(s.page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await catchingUp(s.page);
    const delay = await clickDelay(s.page);
    assert.ok(delay < 200, `a click during the link's replay waited ${delay.toFixed(0)} ms`);
    assert.equal(await s.page.evaluate(() => Module._moments_catching_up()), 1, 'still on the way');
    await h.until(s.page, () => !document.getElementById('catch-up').hidden, null, 'the progress');
    assert.match(await s.page.textContent('#catch-up'), /Going to tick 65536: \d+…/);
    fs.mkdirSync(h.OUT, { recursive: true });
    await s.page.screenshot({ path: path.join(h.OUT, 'catch-up-desktop.png') });
    await s.page.click('#catch-up-cancel');
    const stopped = await h.until(s.page, () => Module._moments_catching_up() === 0 && Module._ticks(), null,
                                  'the cancel');
    assert.ok(stopped < 65536, `stopped at ${stopped}`);
    assert.equal(await s.page.evaluate(() => Module._web_paused()), 1, 'paused where it stopped');
    assert.equal(await s.page.isHidden('#catch-up'), true);
    assert.match(await s.page.textContent('#moments-note'),
                 new RegExp(`^Stopped at tick ${stopped} on the way to tick 65536: Resume goes on from there\\.$`));

    // A seek back to tick 1 and then far ahead again: the same.
    await s.page.evaluate(() => I3Moments.seek(1));
    await h.until(s.page, () => Module._moments_catching_up() === 0 && Module._ticks() === 1, null, 'tick 1');
    await s.page.evaluate(t => I3Moments.seek(t), stopped);
    await catchingUp(s.page);
    const seekDelay = await clickDelay(s.page);
    assert.ok(seekDelay < 200, `a click during the seek waited ${seekDelay.toFixed(0)} ms`);
    await s.page.click('#catch-up-cancel');
    const again = await h.until(s.page, () => Module._moments_catching_up() === 0 && Module._ticks(), null,
                                'the cancel of the seek');
    assert.ok(again < stopped && again > 1, `the seek stopped at ${again}`);
    // Resume goes on from there in real time.
    await s.page.evaluate(() => Learners.setPaused(false));
    await h.until(s.page, t => Module._ticks() > t + 3, again, 'ticks after Resume');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await server.close();
  }
});

test('?data= and ?keys= that redirect to another site are refused in one line; nothing is read from it', async () => {
  // The other site answers anyone (CORS), so only the page's rule keeps it out.
  const asked = [];
  const other = http.createServer((req, res) => {
    asked.push(req.url);
    res.writeHead(200, { 'access-control-allow-origin': '*' });
    res.end(req.url.endsWith('.keys') ? '5 down kp4\n' : fs.readFileSync(path.join(h.SITE, path.basename(req.url))));
  });
  await new Promise(r => other.listen(0, '127.0.0.1', r));
  const there = `http://127.0.0.1:${other.address().port}`;
  const redirects = { '/k.keys': `${there}/k.keys` };
  for (const name of ['back.pcx', 'z0.act', 'z1.act', 'z2.act', 'z3.act', 'z4.act', 'zz.act', 'z5.act'])
    redirects[`/away/${name}`] = `${there}/${name}`;
  const server = await h.serve(h.SITE, {}, { redirects });
  try {
    for (const [query, why] of [['?data=away', /^Could not load the demo's data: \S+ is redirected elsewhere; the page follows no redirect$/],
                                ['?keys=k.keys', /^The key script cannot be played/]]) {
      const s = await h.openPage(browser, server, { realTime: true, query });
      try {
        await h.until(s.page, () => document.body.dataset.state === 'error', null, `${query} refused`);
        assert.match(await s.page.textContent('#status'), why);
        if (query.startsWith('?keys'))
          assert.match(await s.page.textContent('#stderr'), /^\?keys: cannot read 'k\.keys' \(it is redirected elsewhere; the page follows no redirect\)\n$/);
      } finally {
        await s.context.close();
      }
    }
    assert.deepEqual(asked, [], 'nothing asked of the other site');
  } finally {
    await server.close();
    await new Promise(r => other.close(r));
  }
});

// A pad whose south button the test holds for `ms` from window.pressPad(ms).
const TIMED_PAD = () => {
  let until = 0;
  window.pressPad = ms => { until = performance.now() + ms; };
  const pads = () => {
    const on = performance.now() < until;
    return [{
      id: 'Fake pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
      timestamp: performance.now(), axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: on && i === 0, touched: on && i === 0,
                                                       value: on && i === 0 ? 1 : 0 })),
    }];
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { value: pads, configurable: true });
  Object.defineProperty(navigator, 'getGamepads', { value: pads, configurable: true });
  // Gamepads turned on in Page settings; the pad announced as a browser
  // does (at its first press on the page).
  localStorage.setItem('i3demo.gamepads', '1');
  addEventListener('DOMContentLoaded', () => dispatchEvent(new Event('gamepadconnected')));
};

test('on the real clock every 30 ms press of a pad\'s button is caught and held for a tick', async () => {
  const server = await h.serve(h.SITE);
  const s = await h.openPage(browser, server, { realTime: true, init: TIMED_PAD,
                                                viewport: { width: 800, height: 700 } });
  try {
    await h.waitRunning(s.page);
    await h.until(s.page, () => Module._ticks() >= 30, null, 'tick 30');
    const log = () => s.page.evaluate(() => {
      const ptr = Module._makers_log_text();
      return String.fromCharCode(...Module.HEAPU8.subarray(ptr, ptr + Module._makers_log_size()));
    });
    const PRESSES = 8;
    for (let i = 0; i < PRESSES; ++i) {
      // At different moments of the tick.
      await new Promise(r => setTimeout(r, 150 + 7 * i));
      await s.page.evaluate(() => window.pressPad(30));
    }
    await new Promise(r => setTimeout(r, 300));
    const lines = (await log()).split('\n').filter(l => /kp5/.test(l));
    assert.equal(lines.filter(l => / down kp5$/.test(l)).length, PRESSES, lines.join(' | '));
    assert.equal(lines.filter(l => / up kp5$/.test(l)).length, PRESSES, lines.join(' | '));
    assert.deepEqual(s.errors, []);
  } finally {
    await s.context.close();
    await server.close();
  }
});

test('a file past 16 MiB for Load data is named in its one line, and the run goes on', async () => {
  const server = await h.serve(h.SITE);
  const s = await h.openPage(browser, server, { realTime: true });
  try {
    await h.waitRunning(s.page);
    const chooser = s.page.waitForEvent('filechooser');
    await s.page.click('#load-files');
    await (await chooser).setFiles([{ name: 'BACK.PCX', mimeType: 'application/octet-stream',
                                      buffer: Buffer.alloc((16 << 20) + 1) }]);
    await h.until(s.page, () => document.getElementById('makers-note').textContent !== '', null, 'the note');
    assert.equal(await s.page.textContent('#makers-note'),
                 'Could not read your files (BACK.PCX holds more than 16 MiB, more than the page reads); nothing changed.');
    const t = await s.page.evaluate(() => Module._ticks());
    await h.until(s.page, n => Module._ticks() > n + 2, t, 'the run going on');
  } finally {
    await s.context.close();
    await server.close();
  }
});
