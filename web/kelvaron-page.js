// The page of Kelvaron: the emulator's WebAssembly module (kelvaron.js + kelvaron.wasm, built by
// the web build) on a canvas, with the keyboard, the speaker, a gamepad, disk images and save
// states kept in this browser.
//
// The module (src/hosts/web/web_host.cpp) is made by createKelvaron(options), which resolves
// to the module object M. Strings go in and out as UTF-8 C strings; a string the module
// returns stays valid until the next call of the same function. Its C functions:
//
//   M._kv_start(letters, virtual_time, disk1, disk2) -> int   the start-up with these option
//       letters ("I"), drive 1 and drive 2 holding the images at these paths ("" for none);
//       virtual_time 1 runs on emulated time and lets the banner pass at once (tests), 0 on
//       the page's clock. -1 when the machine runs, else the exit code (the usage text, a
//       fatal error; the shutdown has run). A gamepad given before it is the joystick.
//   M._kv_run(budget_ms) -> int            runs what is due on performance.now()'s clock, for
//       at most budget_ms, never waiting; -1 while running, the exit code once it quit.
//   M._kv_run_ms(ms) -> int                virtual time: lets ms of emulated time pass.
//   M._kv_key(byte)                        one byte of scan code set 1 (make, break, $E0).
//   M._kv_paste(text)                      typed as the program takes each character.
//   M._kv_joystick(x, y, buttons)          the gamepad's left stick, x and y -32768..32767,
//       buttons bit 0 and bit 1 (the joystick with option letter J).
//   M._kv_reset(), M._kv_quit(), M._kv_set_paced(0/1), M._kv_paced() -> 0/1
//   M._kv_insert_disk(drive, path) -> 0/1  drive 0 or 1 of slot 6; path names a file in the
//       module's file system; the old image is written back and closed first. What went in,
//       or why not, comes as standard error and as a notification.
//   M._kv_disk_image(drive) -> path ("" when empty)
//   M._kv_disk_flags(drive) -> bits        1 write-protected, 2 motor on.
//   M._kv_save_state(path) -> 0/1, M._kv_load_state(path) -> 0/1
//   M._kv_shown_text() -> text             what the screen shows, rows of UTF-8 text.
//   M._kv_copy_text() -> text              the Apple's text screen (Ctrl+Shift+C).
//   M._kv_frame(time_ms) -> pointer        the picture, 640 x 400 RGBA bytes (alpha 255),
//       time_ms setting the blink phase; valid until the next call.
//   M._kv_frame_changed() -> 0/1           whether that picture differs from the one before.
//   M._kv_audio(rate, max) -> count        the speaker's samples due since the last call, at
//       rate samples a second, at most max (beyond that the sound starts afresh); float32
//       at M._kv_audio_samples().
//   M._kv_notifications() -> lines         since the last call, one a line:
//       kind TAB drive TAB path TAB text; kind as the facade names it (image_inserted,
//       image_refused, motor_on, motor_off, state_saved, state_loaded, ...), drive 0/1 or -1.
//   M._kv_emulated_cycles() -> number
//
// Its file system (emscripten's MEMFS): /kelvaron holds our iip.img, dsk.img, ser.img and
// demo.dsk; the page writes the user's own ROM files over ours before _kv_start and keeps disk
// images in /kelvaron/disks/ and the save state in /kelvaron/kelvaron-state.kvs. The start-up
// runs in /kelvaron.
// Standard output and standard error arrive through the print and printErr options.
'use strict';

const WIDTH = 640;
const HEIGHT = 400;
const HOME = '/kelvaron';
const DISKS = HOME + '/disks';
const STATE_NAME = 'kelvaron-state.kvs';
const STATE_PATH = HOME + '/' + STATE_NAME;
const ROM_NAMES = ['iip.img', 'dsk.img', 'ser.img'];
const WRITE_PROTECTED = 1;
const MOTOR_ON = 2;
// The longest a frame's emulation may take (unpaced it takes all of it).
const FRAME_BUDGET_MS = 10;

// Scan code set 1 by KeyboardEvent.code, as the desktop host's table; 0x100 marks a grey key
// (the $E0 prefix first).
const GREY = 0x100;
const SCAN_CODES = (() => {
  const t = {};
  'QWERTYUIOP'.split('').forEach((c, i) => (t['Key' + c] = 0x10 + i));
  'ASDFGHJKL'.split('').forEach((c, i) => (t['Key' + c] = 0x1e + i));
  'ZXCVBNM'.split('').forEach((c, i) => (t['Key' + c] = 0x2c + i));
  for (let d = 1; d <= 9; ++d) t['Digit' + d] = 0x01 + d;
  t.Digit0 = 0x0b;
  for (let f = 1; f <= 10; ++f) t['F' + f] = 0x3a + f;
  Object.assign(t, {
    Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
    BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d,
    Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b,
    Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37,
    AltLeft: 0x38, Space: 0x39, CapsLock: 0x3a, NumLock: 0x45, ScrollLock: 0x46,
    Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4a,
    Numpad4: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d, NumpadAdd: 0x4e,
    Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
    IntlBackslash: 0x56, F11: 0x57, F12: 0x58,
    NumpadEnter: GREY | 0x1c, ControlRight: GREY | 0x1d, NumpadDivide: GREY | 0x35,
    PrintScreen: GREY | 0x37, AltRight: GREY | 0x38, Home: GREY | 0x47, ArrowUp: GREY | 0x48,
    PageUp: GREY | 0x49, ArrowLeft: GREY | 0x4b, ArrowRight: GREY | 0x4d, End: GREY | 0x4f,
    ArrowDown: GREY | 0x50, PageDown: GREY | 0x51, Insert: GREY | 0x52, Delete: GREY | 0x53,
  });
  return t;
})();
// Ctrl+Break as a PC keyboard sends it.
const CTRL_BREAK = [0xe0, 0x46, 0xe0, 0xc6];

// The speaker's samples, played as they come; silence while none are queued. Playback starts
// (and restarts after running dry) once 30 ms are queued, and never lags more than 100 ms.
const SPEAKER_WORKLET = `
class KelvaronSpeaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0;
    this.queued = 0;
    this.playing = false;
    this.port.onmessage = (event) => {
      this.blocks.push(event.data);
      this.queued += event.data.length;
      while (this.queued > sampleRate / 10 && this.blocks.length > 1) {
        this.queued -= this.blocks.shift().length - this.offset;
        this.offset = 0;
      }
    };
  }
  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.playing && this.queued >= sampleRate * 0.03) this.playing = true;
    let i = 0;
    while (this.playing && i < out.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const n = Math.min(out.length - i, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      this.queued -= n;
      if (this.offset === block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    if (i < out.length) {
      out.fill(0, i);
      this.playing = false;
    }
    return true;
  }
}
registerProcessor('kelvaron-speaker', KelvaronSpeaker);
`;

// --- the browser's database: disk images, the save state, ROM files, the drives' images --------

const store = {
  db: null,
  open() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open('kelvaron', 1);
      request.onupgradeneeded = () => {
        for (const name of ['disks', 'states', 'roms', 'settings'])
          request.result.createObjectStore(name);
      };
      request.onsuccess = () => resolve((this.db = request.result));
      request.onerror = () => reject(request.error);
    });
  },
  request(storeName, mode, act) {
    return new Promise((resolve, reject) => {
      const r = act(this.db.transaction(storeName, mode).objectStore(storeName));
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  },
  get(storeName, key) { return this.request(storeName, 'readonly', (s) => s.get(key)); },
  put(storeName, key, value) {
    return this.request(storeName, 'readwrite', (s) => s.put(value, key));
  },
  clear(storeName) { return this.request(storeName, 'readwrite', (s) => s.clear()); },
  async entries(storeName) {
    const keys = await this.request(storeName, 'readonly', (s) => s.getAllKeys());
    const values = await this.request(storeName, 'readonly', (s) => s.getAll());
    return keys.map((key, i) => [key, values[i]]);
  },
};

// --- the page ----------------------------------------------------------------------------------

const page = {
  M: null,
  canvas: null,
  status: null,
  down: new Set(), // codes whose make went out
  audio: null,     // {context, node} once started
  joystick: '',
  shown: ['', ''],  // the drives' images as last shown
  lastError: '',    // the last line of standard error
  running: false,
  redraw: true,     // the canvas lost its picture (a restored context)
};

function say(line) {
  page.status.textContent = line;
}

// Calls fn with the strings as C strings, freed afterwards.
function withStrings(strings, fn) {
  const M = page.M;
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

function text(pointer) {
  return page.M.UTF8ToString(pointer);
}

function exists(path) {
  return page.M.FS.analyzePath(path).exists;
}

function download(bytes, name, type = 'application/octet-stream') {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function timestamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
         `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

// --- disks -------------------------------------------------------------------------------------

function diskImage(drive) {
  return text(page.M._kv_disk_image(drive));
}

function baseName(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

async function rememberDrives() {
  const names = [0, 1].map((d) => baseName(diskImage(d)) || null);
  await store.put('settings', 'drives', names);
}

// Keeps an image as its file holds it now (after a write-back).
async function keepImage(path) {
  if (!path.startsWith(DISKS + '/') || !exists(path)) return;
  await store.put('disks', baseName(path), page.M.FS.readFile(path));
}

function insert(drive, path) {
  return withStrings([path], (p) => page.M._kv_insert_disk(drive, p));
}

async function insertDisk(drive, name, bytes) {
  name = name.replace(/[/\\]/g, '_');
  const path = DISKS + '/' + name;
  if (diskImage(1 - drive) === path) {
    say(`${name} is in drive ${2 - drive} already`);
    return;
  }
  const old = diskImage(drive);
  if (old === path) {
    // The image in the drive is written back when another takes its place: the new bytes
    // wait under another name until then, so that the write-back cannot land on them.
    const parked = DISKS + '/.incoming-' + name; // the same extension, the same format
    page.M.FS.writeFile(parked, bytes);
    const taken = insert(drive, parked);
    if (taken) page.M.FS.writeFile(path, bytes);
    if (!taken || !insert(drive, path)) return;
    page.M.FS.unlink(parked);
  } else {
    page.M.FS.writeFile(path, bytes);
    if (!insert(drive, path)) {
      page.M.FS.unlink(path);
      return;
    }
    await keepImage(old);
  }
  await store.put('disks', name, bytes);
  await rememberDrives();
}

async function takeFile(file, drive) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const name = file.name;
  if (ROM_NAMES.includes(name.toLowerCase())) return takeRoms([file]);
  if (name.toLowerCase().endsWith('.kvs')) return loadStateFile(bytes);
  return insertDisk(drive, name, bytes);
}

// --- states and ROM files ----------------------------------------------------------------------

async function saveState() {
  if (!withStrings([STATE_PATH], (p) => page.M._kv_save_state(p))) return;
  await store.put('states', STATE_NAME, page.M.FS.readFile(STATE_PATH));
}

function loadState() {
  withStrings([STATE_PATH], (p) => page.M._kv_load_state(p));
}

async function loadStateFile(bytes) {
  page.M.FS.writeFile(STATE_PATH, bytes);
  await store.put('states', STATE_NAME, bytes);
  loadState();
}

async function takeRoms(files) {
  const taken = [];
  for (const file of files) {
    const name = file.name.toLowerCase();
    if (!ROM_NAMES.includes(name)) {
      say(`${file.name}: not a ROM file name (${ROM_NAMES.join(', ')})`);
      continue;
    }
    await store.put('roms', name, new Uint8Array(await file.arrayBuffer()));
    taken.push(name);
  }
  if (taken.length === 0) return;
  say(`Your ${taken.join(', ')} kept in this browser: starting again`);
  await persistAll();
  location.reload();
}

// Both drives' images; after the shutdown the drives are closed, so the names last shown.
async function persistAll() {
  await Promise.all(page.shown.map((path) => keepImage(path)));
}

// --- keys, paste, copy -------------------------------------------------------------------------

function sendCode(entry, make) {
  if (entry & GREY) page.M._kv_key(0xe0);
  page.M._kv_key((entry & 0x7f) | (make ? 0 : 0x80));
}

function paste(textToType) {
  if (textToType) withStrings([textToType], (p) => page.M._kv_paste(p));
}

async function pasteClipboard() {
  try {
    paste(await navigator.clipboard.readText());
  } catch (e) {
    say('The browser keeps the clipboard to itself here: paste with the context menu');
  }
}

function toggleSpeed() {
  page.M._kv_set_paced(page.M._kv_paced() ? 0 : 1);
}

function screenshot() {
  page.canvas.toBlob((blob) => download(blob, `kelvaron-${timestamp()}.png`), 'image/png');
}

function fullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else page.canvas.requestFullscreen();
}

// The keys the page acts on itself, as the window does; true when it was one of them.
function hostKey(e) {
  const ctrl = e.ctrlKey;
  const shift = e.shiftKey;
  const code = e.code;
  const pasting = (shift && !ctrl && code === 'Insert') || (ctrl && shift && code === 'KeyV');
  const copying = ctrl && shift && code === 'KeyC';
  const actions = {
    F5: saveState, F8: loadState, F9: () => page.M._kv_reset(),
    F10: toggleSpeed, F11: fullscreen, F12: screenshot,
  };
  const ours = pasting || copying || code in actions || (ctrl && code === 'Pause');
  if (!ours) return false;
  if (e.type !== 'keydown' || e.repeat) return true;
  if (pasting) pasteClipboard();
  else if (copying) navigator.clipboard.writeText(text(page.M._kv_copy_text())).catch(() => {});
  else if (code in actions) actions[code]();
  else CTRL_BREAK.forEach((b) => page.M._kv_key(b));
  return true;
}

function onKey(e) {
  if (!page.running) return;
  startAudio();
  e.preventDefault();
  if (hostKey(e)) return;
  const entry = SCAN_CODES[e.code];
  if (entry === undefined) return;
  const make = e.type === 'keydown';
  // A break only for a key whose make went out, so a key pressed elsewhere is not lifted.
  if (!make && !page.down.has(e.code)) return;
  if (make) page.down.add(e.code);
  else page.down.delete(e.code);
  sendCode(entry, make);
}

function releaseAll() {
  if (!page.running) return;
  for (const code of page.down) sendCode(SCAN_CODES[code], false);
  page.down.clear();
}

// --- sound and the gamepad ---------------------------------------------------------------------

// Browsers let sound start only from a user's key or click.
async function startAudio() {
  if (page.audio) return;
  const context = new AudioContext();
  page.audio = { context, node: null, posted: 0, loudest: 0 }; // the counts for the tests
  const url = URL.createObjectURL(new Blob([SPEAKER_WORKLET], { type: 'text/javascript' }));
  await context.audioWorklet.addModule(url);
  URL.revokeObjectURL(url);
  const node = new AudioWorkletNode(context, 'kelvaron-speaker', { outputChannelCount: [1] });
  node.connect(context.destination);
  page.audio.node = node;
  await context.resume();
}

function pumpAudio() {
  const M = page.M;
  const rate = page.audio ? page.audio.context.sampleRate : 48000;
  const count = M._kv_audio(rate, rate / 4);
  if (count === 0 || !page.audio || !page.audio.node) return;
  const samples = new Float32Array(M.HEAPU8.buffer, M._kv_audio_samples(), count).slice();
  page.audio.posted += count;
  for (const v of samples) page.audio.loudest = Math.max(page.audio.loudest, Math.abs(v));
  page.audio.node.port.postMessage(samples, [samples.buffer]);
}

function pollGamepad() {
  const pad = [...(navigator.getGamepads ? navigator.getGamepads() : [])].find((p) => p);
  if (!pad) return;
  const axis = (v) => Math.max(-32768, Math.min(32767, Math.round((v || 0) * 32767)));
  const pressed = (i) => (pad.buttons[i] && pad.buttons[i].pressed ? 1 : 0);
  const x = axis(pad.axes[0]);
  const y = axis(pad.axes[1]);
  const buttons = pressed(0) | (pressed(1) << 1);
  const key = `${x},${y},${buttons}`;
  if (key === page.joystick) return;
  page.joystick = key;
  page.M._kv_joystick(x, y, buttons);
}

// --- what the page shows -----------------------------------------------------------------------

// An unchanged picture is not drawn again while the canvas still shows it.
function draw(context) {
  const M = page.M;
  const pointer = M._kv_frame(performance.now());
  if (!M._kv_frame_changed() && !page.redraw) return;
  page.redraw = false;
  const pixels = new Uint8ClampedArray(M.HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4);
  context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
}

// Each frame; what is already shown is left alone, as any change to the page costs a new
// layout of it.
function showDrives() {
  const set = (element, property, value) => {
    if (element[property] !== value) element[property] = value;
  };
  for (const drive of [0, 1]) {
    const group = document.querySelector(`[data-drive="${drive}"]`);
    const flags = page.M._kv_disk_flags(drive);
    page.shown[drive] = diskImage(drive);
    const name = baseName(page.shown[drive]);
    const label = name ? name + (flags & WRITE_PROTECTED ? ' [locked]' : '') : 'empty';
    set(group.querySelector('.drive-name'), 'textContent', label);
    group.querySelector('.led').classList.toggle('on', (flags & MOTOR_ON) !== 0);
    set(group.querySelector('[data-action=download]'), 'disabled', !name);
  }
  set(document.getElementById('speed'), 'textContent', page.M._kv_paced() ? 'Unpaced' : 'Paced');
  set(document.getElementById('download-state'), 'disabled', !exists(STATE_PATH));
}

// Written images are kept when their drive's motor stops (the track is in the file then).
function takeNotifications() {
  const lines = text(page.M._kv_notifications());
  if (!lines) return;
  let drives = false;
  for (const line of lines.split('\n')) {
    const [kind, drive, path] = line.split('\t');
    if (kind === 'motor_off') keepImage(path || page.shown[Number(drive)] || '');
    if (kind.startsWith('image_')) drives = true;
  }
  if (drives) rememberDrives();
}

function stopped(code) {
  page.running = false;
  persistAll();
  say(`The Apple has stopped (exit code ${code}): reload the page to start again`);
}

function frame(context) {
  const code = page.M._kv_run(FRAME_BUDGET_MS);
  pollGamepad();
  draw(context);
  pumpAudio();
  takeNotifications();
  showDrives();
  if (code >= 0) return stopped(code);
  requestAnimationFrame(() => frame(context));
}

// --- the controls ------------------------------------------------------------------------------

function pickFile(input, take) {
  input.onchange = async () => {
    const files = [...input.files];
    input.value = '';
    if (files.length > 0) await take(files);
  };
  input.click();
}

function wireControls() {
  const diskInput = document.getElementById('disk-file');
  for (const drive of [0, 1]) {
    const group = document.querySelector(`[data-drive="${drive}"]`);
    const drives = {
      insert: () => pickFile(diskInput, (files) => takeFile(files[0], drive)),
      download: () => {
        const path = diskImage(drive);
        if (path) download(page.M.FS.readFile(path), baseName(path));
      },
    };
    for (const [action, act] of Object.entries(drives)) {
      group.querySelector(`[data-action=${action}]`).onclick = () => {
        if (page.running) act();
      };
    }
  }
  const actions = {
    'save-state': saveState,
    'load-state': loadState,
    'download-state': () => download(page.M.FS.readFile(STATE_PATH), STATE_NAME),
    'open-state': () => pickFile(document.getElementById('state-file'), async (files) =>
      loadStateFile(new Uint8Array(await files[0].arrayBuffer()))),
    reset: () => page.M._kv_reset(),
    speed: toggleSpeed,
    screenshot,
    fullscreen,
    roms: () => pickFile(document.getElementById('rom-files'), takeRoms),
    'forget-roms': async () => {
      await store.clear('roms');
      await persistAll();
      location.reload();
    },
  };
  // The ROM buttons also work when the Apple did not start (bad ROM files of the user's).
  const always = ['roms', 'forget-roms'];
  for (const [id, act] of Object.entries(actions)) {
    const button = document.getElementById(id);
    button.onclick = () => {
      if (page.running || always.includes(id)) act();
    };
  }
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('click', () => {
      startAudio();
      button.blur(); // keys belong to the Apple
    });
  }

  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  window.addEventListener('blur', releaseAll);
  page.canvas.addEventListener('mousedown', () => startAudio());
  document.addEventListener('paste', (e) => {
    if (!page.running) return;
    e.preventDefault();
    paste(e.clipboardData.getData('text/plain'));
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const file = e.dataTransfer.files[0];
    if (file && page.running) takeFile(file, e.shiftKey ? 1 : 0);
  });
  window.addEventListener('pagehide', () => {
    if (page.running) persistAll();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && page.running) persistAll();
  });
}

// --- start -------------------------------------------------------------------------------------

// The module's files from the database: the user's ROM files, the images, the state; on the
// first visit drive 1 gets a copy of the demo disk.
async function restoreFiles() {
  const FS = page.M.FS;
  for (const [name, bytes] of await store.entries('roms')) FS.writeFile(HOME + '/' + name, bytes);
  FS.mkdir(DISKS);
  for (const [name, bytes] of await store.entries('disks')) FS.writeFile(DISKS + '/' + name, bytes);
  const state = await store.get('states', STATE_NAME);
  if (state) FS.writeFile(STATE_PATH, state);
  let drives = await store.get('settings', 'drives');
  if (!drives) {
    const demo = FS.readFile(HOME + '/demo.dsk');
    FS.writeFile(DISKS + '/demo.dsk', demo);
    await store.put('disks', 'demo.dsk', demo);
    drives = ['demo.dsk', null];
  }
  return drives;
}

async function main() {
  page.canvas = document.getElementById('screen');
  page.status = document.getElementById('status');
  window.kelvaron = page; // for the browser tests
  const options = {
    print: (line) => console.log(line),
    printErr: (line) => {
      line = line.replace(/\r$/, ''); // the machine ends its lines as DOS does
      console.warn(line);
      page.lastError = line;
      say(line);
    },
  };
  page.M = await createKelvaron(options);
  await store.open();
  const drives = await restoreFiles();
  page.M.FS.chdir(HOME);
  const letters = new URLSearchParams(location.search).get('letters') || 'I';
  wireControls();
  pollGamepad();
  const disks = drives.map((name) => {
    const path = DISKS + '/' + name;
    return name && exists(path) ? path : '';
  });
  const code = withStrings([letters, ...disks], (l, d1, d2) => page.M._kv_start(l, 0, d1, d2));
  if (code >= 0) {
    // The usage text (code 0, for letters it cannot take) is on the console; a fatal error
    // is the last line of standard error, most likely about the user's own ROM files.
    const why = page.lastError || 'the usage text is on the console';
    say(`Kelvaron ended at start-up (exit code ${code}): ${why}` +
        (code !== 0 ? '; "Our ROMs" starts again on ours' : ''));
    return;
  }
  page.running = true;
  page.canvas.focus();
  page.canvas.addEventListener('contextrestored', () => (page.redraw = true));
  frame(page.canvas.getContext('2d', { alpha: false }));
}

// In node (the tests) this file only lends its key table.
if (typeof module === 'object' && module.exports) module.exports = { SCAN_CODES, GREY, CTRL_BREAK };
else main().catch((error) => say('Kelvaron failed: ' + error));
