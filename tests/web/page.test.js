// The page in Debian's chromium (headless): it shows the demo's menu on the canvas, a key
// reaches the Apple, a dropped disk image boots, a written image survives a reload, and the
// speaker's worklet plays.
'use strict';

const assert = require('node:assert');
const test = require('node:test');

const { missingModule, servePage, launchChromium } = require('./harness');

const skip = missingModule();
const TRACK_BYTES = 4096;

// One browser and one server for the file; each test has a fresh profile (its own IndexedDB).
let browser;
let server;
test.before(async () => {
  if (skip) return;
  server = await servePage();
  browser = await launchChromium();
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function openPage(context = null) {
  const page = await (context || browser).newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(server.url);
  await page.waitForFunction(() => window.kelvaron && window.kelvaron.running);
  page.errors = errors;
  return page;
}

function shownText(page) {
  return page.evaluate(() => kelvaron.M.UTF8ToString(kelvaron.M._kv_shown_text()));
}

async function waitForText(page, text, timeout = 30000) {
  await page.waitForFunction(
    (wanted) => kelvaron.M.UTF8ToString(kelvaron.M._kv_shown_text()).includes(wanted), text,
    { timeout, polling: 100 });
}

// How many of the canvas's pixels have each colour, as 'r,g,b' keys, in a band of rows.
function canvasColours(page, top = 0, bottom = 400) {
  return page.evaluate(([top, bottom]) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, top, canvas.width, bottom - top).data;
    const counts = {};
    for (let i = 0; i < data.length; i += 4) {
      const key = `${data[i]},${data[i + 1]},${data[i + 2]}`;
      counts[key] = (counts[key] || 0) + 1;
    }
    return counts;
  }, [top, bottom]);
}

function fileBytes(page, file) {
  return page.evaluate((f) => Array.from(kelvaron.M.FS.readFile(f)), file);
}

test('shows the demo menu, and a key brings the high-resolution page', { skip }, async () => {
  const page = await openPage();
  await waitForText(page, 'PRESS 1-9');
  const menu = await canvasColours(page);
  assert.ok(Object.keys(menu).length >= 2, 'text on the canvas');
  await page.keyboard.press('Digit3');
  // The drawing's sky fills the top rows with one colour that is not the text's.
  await page.waitForFunction(() => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 8).data;
    return data[0] + data[1] + data[2] > 0 && data[2] > data[0];
  }, null, { timeout: 10000 });
  const sky = await canvasColours(page, 0, 8);
  assert.strictEqual(Object.keys(sky).length <= 2, true, JSON.stringify(sky));
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a dropped disk image boots, and a written image survives a reload', { skip }, async () => {
  const context = await browser.newContext();
  let page = await openPage(context);
  await waitForText(page, 'PRESS 1-9');
  await page.click('[data-drive="0"] [data-action=eject]');
  await page.waitForFunction(() => kelvaron.M.UTF8ToString(kelvaron.M._kv_disk_image(0)) === '');

  // Dropped as the browser drops a file; F9 resets the Apple, which boots the new disk.
  const demo = await fileBytes(page, '/kelvaron/demo.dsk');
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([kelvaron.M.FS.readFile('/kelvaron/demo.dsk')], 'game.dsk'));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  });
  await page.waitForFunction(
    () => kelvaron.M.UTF8ToString(kelvaron.M._kv_disk_image(0)).endsWith('/game.dsk'));
  await page.keyboard.press('F9');
  await waitForText(page, 'PRESS 1-9');

  await page.keyboard.press('Digit9');
  await waitForText(page, 'DISK TEST OK');
  // Kept once the motor has stopped.
  await page.waitForFunction(() => (kelvaron.M._kv_disk_flags(0) & 2) === 0);
  await page.waitForTimeout(500);
  const written = await fileBytes(page, '/kelvaron/disks/game.dsk');
  const track34 = (bytes) => bytes.slice(34 * TRACK_BYTES, 35 * TRACK_BYTES);
  assert.notDeepStrictEqual(track34(written), track34(demo));
  await page.close();

  page = await openPage(context);
  assert.match(await page.evaluate(() => kelvaron.M.UTF8ToString(kelvaron.M._kv_disk_image(0))),
               /\/game\.dsk$/);
  assert.deepStrictEqual(track34(await fileBytes(page, '/kelvaron/disks/game.dsk')),
                         track34(written));
  await context.close();
});

test('the speaker plays through the worklet after a click', { skip }, async () => {
  const page = await openPage();
  await waitForText(page, 'PRESS 1-9');
  await page.click('#screen');
  await page.keyboard.press('Digit6'); // the musical scale
  await page.waitForFunction(
    () => kelvaron.audio && kelvaron.audio.node && kelvaron.audio.context.state === 'running' &&
          kelvaron.audio.posted > 4800, null, { timeout: 10000 });
  await page.close();
});
