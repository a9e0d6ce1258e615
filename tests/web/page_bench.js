// What the page costs in Debian's chromium (headless), paced at 1x on the demo's menu: the
// share of one core that its renderer process and all of chromium use, the main thread's
// busy share, and the JavaScript and WebAssembly time of each animation frame. Run by hand
// through bench/web_page.sh; it prints the figures and judges none.
'use strict';

const { servePage, launchChromium } = require('./harness');

const MEASURE_MS = Number(process.env.KELVARON_BENCH_SECONDS || 10) * 1000;

// Each animation frame's callbacks, timed from the page's own clock: the machine's slice, the
// picture drawn, the sound and the notifications are all in the page's one callback.
function timeFrames() {
  window.frameTimes = [];
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((stamp) => {
    const start = performance.now();
    try {
      callback(stamp);
    } finally {
      window.frameTimes.push(performance.now() - start);
    }
  });
}

// CPU seconds of chromium's processes by kind (browser, renderer, GPU, utility).
async function cpuByKind(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const seconds = {};
  for (const process of processInfo)
    seconds[process.type] = (seconds[process.type] || 0) + process.cpuTime;
  return seconds;
}

async function metrics(session) {
  const { metrics: list } = await session.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

async function main() {
  const server = await servePage();
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.addInitScript(timeFrames);
    await page.goto(server.url);
    await page.waitForFunction(() => window.kelvaron && window.kelvaron.running);
    // The banner stands ten seconds; the menu then waits for a key.
    await page.waitForFunction(
      () => kelvaron.M.UTF8ToString(kelvaron.M._kv_shown_text()).includes('PRESS 1-9'), null,
      { timeout: 60000, polling: 500 });
    if (!(await page.evaluate(() => kelvaron.M._kv_paced())))
      throw new Error('the page does not run paced');
    await page.waitForTimeout(1000);

    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    const browserSession = await browser.newBrowserCDPSession();
    const before = { cpu: await cpuByKind(browserSession), metrics: await metrics(session),
                     frames: await page.evaluate(() => frameTimes.length),
                     cycles: await page.evaluate(() => kelvaron.M._kv_emulated_cycles()) };
    const started = Date.now();
    await page.waitForTimeout(MEASURE_MS);
    const wall = (Date.now() - started) / 1000;
    const after = { cpu: await cpuByKind(browserSession), metrics: await metrics(session),
                    cycles: await page.evaluate(() => kelvaron.M._kv_emulated_cycles()) };
    const times = (await page.evaluate((from) => frameTimes.slice(from), before.frames))
      .sort((a, b) => a - b);

    const share = (seconds) => (100 * seconds / wall).toFixed(1) + ' %';
    const cpu = (kind) => (after.cpu[kind] || 0) - (before.cpu[kind] || 0);
    const allKinds = Object.keys(after.cpu).reduce((sum, kind) => sum + cpu(kind), 0);
    const delta = (name) => after.metrics[name] - before.metrics[name];
    const mean = times.reduce((sum, t) => sum + t, 0) / times.length;
    console.log(`paced at 1x on the demo's menu, ${wall.toFixed(1)} s, ${times.length} frames ` +
                `(${(times.length / wall).toFixed(1)} a second), emulated ` +
                `${((after.cycles - before.cycles) / wall / 1e6).toFixed(3)} MHz`);
    console.log(`  renderer process (the page): ${share(cpu('renderer'))} of one core`);
    console.log(`  all of chromium: ${share(allKinds)} of one core (` +
                Object.keys(after.cpu).map((kind) => `${kind} ${share(cpu(kind))}`).join(', ') +
                ')');
    console.log(`  main thread busy (TaskDuration): ${share(delta('TaskDuration'))}; ` +
                `JavaScript and WebAssembly (ScriptDuration): ${share(delta('ScriptDuration'))}; ` +
                `layouts ${(delta('LayoutCount') / wall).toFixed(1)} and style recalculations ` +
                `${(delta('RecalcStyleCount') / wall).toFixed(1)} a second`);
    console.log(`  JavaScript and WebAssembly a frame: mean ${mean.toFixed(3)} ms, median ` +
                `${percentile(times, 0.5).toFixed(3)} ms, 95th percentile ` +
                `${percentile(times, 0.95).toFixed(3)} ms, longest ` +
                `${times[times.length - 1].toFixed(3)} ms; ScriptDuration a frame ` +
                `${(1000 * delta('ScriptDuration') / times.length).toFixed(3)} ms`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
