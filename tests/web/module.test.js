// The module in node, on emulated time: our firmware boots the demo disk to its menu, keys and
// pasted text reach the program, a picture is reported changed only when it is, the demo's
// disk test writes its image, and the screen is the one kelvaron-headless shows after the same
// keys.
'use strict';

const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');

const { REPOSITORY, NodeMachine, missingModule, readPng } = require('./harness');

const skip = missingModule();
const TRACK_BYTES = 4096;

async function demoMenu() {
  const machine = await NodeMachine.create();
  assert.strictEqual(machine.start('I', [machine.writeDisk(), '']), -1, machine.stderr.join('\n'));
  machine.waitForText('PRESS 1-9');
  return machine;
}

test('boots the demo disk to its menu', { skip }, async () => {
  const machine = await demoMenu();
  const text = machine.shownText();
  assert.match(text, /KELVARON DEMO/);
  assert.match(text, /9 {2}DISK WRITE AND READ-BACK/);
  assert.strictEqual(machine.diskImage(0), '/kelvaron/disks/demo.dsk');
});

test('keys and pasted text reach the program', { skip }, async () => {
  const machine = await demoMenu();
  machine.key('Digit7');
  machine.waitForText('KEYBOARD ECHO');
  machine.key('KeyA');
  machine.waitForText('LAST KEY CODE: C1');
  machine.key('Escape');
  machine.waitForText('PRESS 1-9');
  machine.paste('1');
  machine.waitForText('INVERSE AND FLASHING TEXT');
});

test('a picture is reported changed only when it differs from the one before', { skip },
     async () => {
  const machine = await demoMenu();
  const changed = (ms) => {
    machine.M._kv_frame(ms);
    return machine.M._kv_frame_changed();
  };
  assert.strictEqual(changed(0), 1, 'the first picture');
  assert.strictEqual(changed(0), 0, 'the same picture again');
  machine.key('Digit7');
  machine.waitForText('KEYBOARD ECHO');
  assert.strictEqual(changed(0), 1, 'after the screen changed');
  assert.strictEqual(changed(0), 0);
});

test('the demo disk test writes its image', { skip }, async () => {
  const machine = await demoMenu();
  const before = machine.readFile('/kelvaron/disks/demo.dsk');
  machine.notifications();
  machine.key('Digit9');
  machine.waitForText('DISK TEST OK');
  machine.runMs(2000); // the motor runs on for a second
  const kinds = machine.notifications().map(([kind]) => kind);
  assert.ok(kinds.includes('motor_off'), kinds.join(' '));
  const after = machine.readFile('/kelvaron/disks/demo.dsk');
  assert.strictEqual(after.length, before.length);
  const track34 = (bytes) => Buffer.from(bytes.subarray(34 * TRACK_BYTES, 35 * TRACK_BYTES));
  assert.notDeepStrictEqual(track34(after), track34(before), 'track 34 written');
  assert.deepStrictEqual(after.subarray(0, 34 * TRACK_BYTES), before.subarray(0, 34 * TRACK_BYTES));
});

// The native program of the same source tree, when it has been built.
const HEADLESS = path.join(process.env.KELVARON_NATIVE_BUILD || path.join(REPOSITORY, 'build'),
                           'tools/kelvaron-headless');

// The same steps in the module and in kelvaron-headless; the headless run's folder holds its
// text and screenshot afterwards.
function runBoth(steps) {
  const machine = NodeMachine.create();
  return machine.then((m) => {
    assert.strictEqual(m.start('I', [m.writeDisk(), '']), -1);
    for (const [command, argument] of steps) {
      if (command === 'wait') m.runMs(argument);
      else m.key(argument);
    }
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaron-web-'));
    for (const rom of ['iip.img', 'dsk.img', 'ser.img'])
      fs.writeFileSync(path.join(folder, rom), m.readFile('/kelvaron/' + rom));
    fs.writeFileSync(path.join(folder, 'AADisk6.dsk'), m.readFile('/kelvaron/demo.dsk'));
    const script = steps.map(([command, argument]) =>
      command === 'wait' ? `wait ${argument}` : `key ${argument.replace('Digit', '')}`);
    fs.writeFileSync(path.join(folder, 'script.txt'),
                     [...script, 'text shown.txt', 'screenshot shown.png', 'quit', ''].join('\n'));
    execFileSync(HEADLESS, ['--script', 'script.txt', 'I'], { cwd: folder, stdio: 'pipe' });
    return { machine: m, folder };
  });
}

const noHeadless = skip || (!fs.existsSync(HEADLESS) && 'kelvaron-headless not built');

test('shows what kelvaron-headless shows after the same keys', { skip: noHeadless }, async (t) => {
  const cases = [
    ['the text of the first page', [['wait', 12000], ['key', 'Digit1'], ['wait', 500]]],
    ['the high-resolution page', [['wait', 12000], ['key', 'Digit3'], ['wait', 600]]],
  ];
  for (const [name, steps] of cases) {
    await t.test(name, async () => {
      const { machine, folder } = await runBoth(steps);
      try {
        const native = fs.readFileSync(path.join(folder, 'shown.txt'), 'utf8');
        const trimmed = machine.shownText().split('\n').map((row) => row.trimEnd()).join('\n');
        assert.strictEqual(trimmed.trimEnd(), native.trimEnd());
        const picture = readPng(path.join(folder, 'shown.png'));
        assert.deepStrictEqual([picture.width, picture.height], [640, 400]);
        assert.ok(picture.rgb.equals(machine.frameRgb()), 'the same picture');
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});
