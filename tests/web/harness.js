// What the tests of the web build share: the module in node on emulated time, the page served
// from the build folder, and Debian's chromium driven by playwright-core.
//
// KELVARON_WEB_BUILD names the built page (build-web/web: index.html, kelvaron-page.js,
// kelvaron.js, kelvaron.wasm). When it is set, a missing module fails the tests; when it is
// not, the default folder is tried and the tests are skipped without a module there.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const REPOSITORY = path.resolve(__dirname, '../..');
const PAGE_DIR = path.resolve(process.env.KELVARON_WEB_BUILD ||
                              path.join(REPOSITORY, 'build-web/web'));
const MODULE_JS = path.join(PAGE_DIR, 'kelvaron.js');
const MODULE_WASM = path.join(PAGE_DIR, 'kelvaron.wasm');
const CHROMIUM = process.env.KELVARON_CHROMIUM || '/usr/bin/chromium';

const { SCAN_CODES, GREY } = require(path.join(REPOSITORY, 'web/kelvaron-page.js'));

// For node:test's skip option: a reason while there is nothing to test, else false.
function missingModule() {
  if (fs.existsSync(MODULE_JS)) return false;
  if (process.env.KELVARON_WEB_BUILD) throw new Error(`no module at ${MODULE_JS}`);
  return `no web build at ${PAGE_DIR}`;
}

// The module in node, one machine per instance. Node's fetch cannot load the .wasm beside the
// script, so its bytes are passed in.
class NodeMachine {
  static async create() {
    const machine = new NodeMachine();
    const createKelvaron = require(MODULE_JS);
    machine.M = await createKelvaron({
      wasmBinary: fs.readFileSync(MODULE_WASM),
      print: (line) => machine.stdout.push(line),
      printErr: (line) => machine.stderr.push(line),
    });
    return machine;
  }

  constructor() {
    this.M = null;
    this.stdout = [];
    this.stderr = [];
  }

  withStrings(strings, fn) {
    const M = this.M;
    const pointers = strings.map((s) => {
      const size = M.lengthBytesUTF8(s) + 1;
      const p = M._malloc(size);
      M.stringToUTF8(s, p, size);
      return p;
    });
    try {
      return fn(...pointers);
    } finally {
      pointers.forEach((p) => M._free(p));
    }
  }

  // The start-up on emulated time in /kelvaron, as the page does it, with these images in the
  // drives; the banner has passed when it returns -1.
  start(letters = 'I', disks = ['', '']) {
    this.M.FS.chdir('/kelvaron');
    return this.withStrings([letters, ...disks], (l, d1, d2) => this.M._kv_start(l, 1, d1, d2));
  }

  // A copy of the module's built-in demo disk (or the given bytes) in /kelvaron/disks/.
  writeDisk(name = 'demo.dsk', bytes = this.M.FS.readFile('/kelvaron/demo.dsk')) {
    this.M.FS.mkdirTree('/kelvaron/disks');
    const file = '/kelvaron/disks/' + name;
    this.M.FS.writeFile(file, bytes);
    return file;
  }

  insertDisk(drive, file) {
    return this.withStrings([file], (p) => this.M._kv_insert_disk(drive, p));
  }

  runMs(ms) {
    return this.M._kv_run_ms(ms);
  }

  // Presses and releases the key (a KeyboardEvent.code), then lets 50 ms pass, as the
  // headless host's key command does.
  key(code) {
    this.scan(code, true);
    this.scan(code, false);
    return this.runMs(50);
  }

  scan(code, make) {
    const entry = SCAN_CODES[code];
    if (entry === undefined) throw new Error(`no scan code for ${code}`);
    if (entry & GREY) this.M._kv_key(0xe0);
    this.M._kv_key((entry & 0x7f) | (make ? 0 : 0x80));
  }

  paste(text) {
    this.withStrings([text], (p) => this.M._kv_paste(p));
  }

  shownText() {
    return this.M.UTF8ToString(this.M._kv_shown_text());
  }

  diskImage(drive) {
    return this.M.UTF8ToString(this.M._kv_disk_image(drive));
  }

  notifications() {
    const lines = this.M.UTF8ToString(this.M._kv_notifications());
    return lines ? lines.split('\n').map((l) => l.split('\t')) : [];
  }

  // The picture as 640 x 400 RGB bytes, blinking as at the emulated time (as the headless
  // host's screenshot does).
  frameRgb() {
    const pointer = this.M._kv_frame(Math.floor(this.M._kv_emulated_cycles() * 1000 / 1020484));
    const rgba = this.M.HEAPU8.subarray(pointer, pointer + 640 * 400 * 4);
    const rgb = Buffer.alloc(640 * 400 * 3);
    for (let i = 0; i < 640 * 400; ++i) rgb.set(rgba.subarray(4 * i, 4 * i + 3), 3 * i);
    return rgb;
  }

  readFile(file) {
    return this.M.FS.readFile(file);
  }

  // Emulated time passes in steps until the screen shows the text; throws after ms.
  waitForText(text, ms = 20000, step = 100) {
    for (let waited = 0; waited <= ms; waited += step) {
      if (this.shownText().includes(text)) return;
      const code = this.runMs(step);
      if (code >= 0) throw new Error(`the machine stopped (exit code ${code})`);
    }
    throw new Error(`"${text}" not shown after ${ms} ms; the screen:\n${this.shownText()}`);
  }
}

// The pixels of an 8-bit RGB PNG without interlace, as kelvaron-headless's screenshot writes
// it: {width, height, rgb}.
function readPng(file) {
  const bytes = fs.readFileSync(file);
  let width = 0;
  let height = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('not 8-bit RGB');
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const corner = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      const paeth = () => {
        const p = left + up - corner;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        return a <= b && a <= c ? left : b <= c ? up : corner;
      };
      const predictor = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      rgb[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, rgb };
}

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
};

// The built page on a static server of its own at 127.0.0.1; resolves to {url, close()}.
function servePage(dir = PAGE_DIR) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Debian's chromium, headless; no browser is ever downloaded. Root (CI containers) needs
// chromium's sandbox off; the autoplay rule is relaxed so that sound can be checked.
async function launchChromium() {
  const { chromium } = require('playwright-core');
  const args = ['--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

module.exports = {
  REPOSITORY, PAGE_DIR, SCAN_CODES, missingModule, NodeMachine, readPng, servePage,
  launchChromium,
};
