// The page's moments in Chromium, in real time: how long a link of a
// 10-minute run takes to show its tick 11 000 (from the start of its run to
// the frame shown, paused), and how long the timeline takes to show that
// tick again (from the move to the frame). Prints JSON: { link_ms: [...],
// timeline_ms: [...], open_ms: [...] }, open_ms from the page's navigation.
//
//   node bench/page_moments.js [ROUNDS]     (I3_WEB_DIR: the built page)
'use strict';

const path = require('node:path');
const zlib = require('node:zlib');
const h = require(path.join(__dirname, '..', 'tests', 'web', 'harness'));

const TICK = 11000;
const rounds = Number(process.argv[2] || 5);

// Ten minutes of play: walking, punching and pushing, never the ending.
function tenMinutes() {
  let script = '';
  for (let t = 10; t < TICK; t += 40)
    script += `${t} down kp4\n${t + 15} up kp4\n${t + 20} tap kp5\n${t + 25} down kp6\n${t + 35} up kp6\n`;
  return script;
}

(async () => {
  const server = await h.serve(h.SITE);
  const browser = await h.launch();
  const out = { link_ms: [], timeline_ms: [], open_ms: [] };
  const hash = `#keys=${zlib.deflateRawSync(Buffer.from(tenMinutes())).toString('base64url')}&tick=${TICK}`;
  try {
    for (let r = 0; r < rounds; ++r) {
      const s = await h.openPage(browser, server, { realTime: true, query: hash });
      try {
        await h.until(s.page, t => I3Moments.timing.linkMs !== null && Module._ticks() === t, TICK,
                      'the link\'s tick', 60000);
        const [link, open] = await s.page.evaluate(() => [I3Moments.timing.linkMs, performance.now()]);
        out.link_ms.push(link);
        out.open_ms.push(open);
        // From the tick itself, and from the start of the timeline.
        const seek = t => s.page.evaluate(tick => new Promise(resolve => {
          I3.events.addEventListener('caughtup', resolve, { once: true });
          I3Moments.seek(tick);
        }), t);
        for (const from of [TICK, 0, TICK]) {
          await seek(from);
          await seek(TICK);
          out.timeline_ms.push(await s.page.evaluate(() => I3Moments.timing.lastSeekMs));
        }
      } finally {
        await s.context.close();
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  process.stdout.write(JSON.stringify(out) + '\n');
})().catch(e => {
  console.error(e);
  process.exit(1);
});
