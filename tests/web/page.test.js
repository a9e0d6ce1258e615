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

// How many different colours the canvas shows.
function canvasColours(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4)
      colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return colours.size;
  });
}

// Dropped as the browser drops a file: the built-in demo disk under another name, into drive 1.
async function dropDemo(page, name) {
  await page.evaluate((fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([kelvaron.M.FS.readFile('/kelvaron/demo.dsk')], fileName));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
  }, name);
  await page.waitForFunction(
    (fileName) => kelvaron.M.UTF8ToString(kelvaron.M._kv_disk_image(0)).endsWith('/' + fileName),
    name);
}

function fileBytes(page, file) {
  return page.evaluate((f) => Array.from(kelvaron.M.FS.readFile(f)), file);
}

test('shows the demo menu, and a key brings the high-resolution page', { skip }, async () => {
  const page = await openPage();
  await waitForText(page, 'PRESS 1-9');
  assert.ok((await canvasColours(page)) >= 2, 'text on the canvas');
  await page.keyboard.press('Digit3');
  // The drawing's sky fills most of the top rows with blue, once it is drawn.
  await page.waitForFunction(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, 8).data;
    let blue = 0;
    for (let i = 0; i < data.length; i += 4)
      if (data[i + 2] >= 128 && data[i] < 128) ++blue;
    return blue >= 0.75 * canvas.width * 8;
  }, null, { timeout: 10000 });
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('a dropped disk image boots, and a written image survives a reload', { skip }, async () => {
  const context = await browser.newContext();
  let page = await openPage(context);
  await waitForText(page, 'PRESS 1-9');
  const demo = await fileBytes(page, '/kelvaron/demo.dsk');
  await dropDemo(page, 'game.dsk');
  // The control panel's power cycle (F1, 4, then Esc) clears the memory and boots the new
  // disk, whose program draws the menu again.
  await page.keyboard.press('F1');
  await waitForText(page, 'Power Off');
  await page.keyboard.press('Digit4');
  await page.keyboard.press('Escape');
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

  // The same name dropped again replaces the image: the old one's write-back does not land
  // on the new bytes.
  await dropDemo(page, 'game.dsk');
  await page.waitForTimeout(500);
  assert.deepStrictEqual(track34(await fileBytes(page, '/kelvaron/disks/game.dsk')), track34(demo));
  await context.close();
});

test('the speaker plays through the worklet after a click', { skip }, async () => {
  const page = await openPage();
  await waitForText(page, 'PRESS 1-9');
  await page.click('#screen');
  await page.keyboard.press('Digit6'); // the musical scale
  await page.waitForFunction(
    () => kelvaron.audio && kelvaron.audio.node && kelvaron.audio.context.state === 'running' &&
          kelvaron.audio.posted > 4800 && kelvaron.audio.loudest > 0.1, null, { timeout: 10000 });
  await page.close();
});
