// The debug adapter's session, driven by the client library that editors' adapters are
// tested with: kelvaron-headless --dap (or, with KELVARON_WINDOW set, the window's kelvaron
// --dap on a virtual display) launches a cc65 program from its disk, stops at main's
// first line, steps over a call, reads a variable, stops at a soft switch the program reads,
// runs to the end and disconnects, which writes the disk back and ends with exit code 0.
'use strict';
const { DebugClient } = require('@vscode/debugadapter-testsupport');
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');

const env = (name) => {
    const value = process.env[name];
    if (!value) throw new Error(`${name} is not set`);
    return value;
};
const programDir = env('KELVARON_TEST_PROGRAM_DIR');
const source = env('KELVARON_TEST_SOURCE');
// The lines of dap_program.c the test stops at.
const CALL_LINE = 13; // bump();
const AFTER_CALL_LINE = 14;
const RETURN_LINE = 17;

// The disk as tests/programs/program_disk.cpp lays it out: the boot sector, then page $09
// on in the boot sector's sector slots, page $08 (with $00 $EA $EA in front) last.
const DOS_ORDER = [0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15];
const SLOT_ORDER = [0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1, 4, 7, 10, 13];
function programDisk(bootSector, appleSingle) {
    const entries = appleSingle.readUInt16BE(24);
    let data;
    for (let i = 0; i < entries; ++i) {
        const at = 26 + i * 12;
        if (appleSingle.readUInt32BE(at) === 1) {
            const offset = appleSingle.readUInt32BE(at + 4);
            data = appleSingle.subarray(offset, offset + appleSingle.readUInt32BE(at + 8));
        }
    }
    let pages = Buffer.concat([Buffer.from([0x00, 0xea, 0xea]), data]);
    pages = Buffer.concat([pages, Buffer.alloc((256 - (pages.length % 256)) % 256)]);
    const count = pages.length / 256;
    const image = Buffer.alloc(35 * 16 * 256);
    bootSector.copy(image, 0);
    image[0xff] = count - 1;
    for (let page = 1; page <= count; ++page) {
        const from = page === count ? 0 : page;
        const index = page; // slot page - 1, counted from track 0's second slot
        const track = Math.floor(index / 16);
        const offset = (track * 16 + DOS_ORDER[SLOT_ORDER[index % 16]]) * 256;
        pages.copy(image, offset, from * 256, from * 256 + 256);
    }
    return image;
}

async function stopAfter(dc, request) {
    const stopped = dc.waitForEvent('stopped', 60000);
    await request();
    return (await stopped).body;
}

async function topFrame(dc) {
    const trace = await dc.stackTraceRequest({ threadId: 1 });
    return trace.body.stackFrames[0];
}

async function byteAt(dc, address) {
    const read = await dc.customRequest('readMemory', { memoryReference: address, count: 1 });
    return Buffer.from(read.body.data, 'base64')[0];
}

async function addressOf(dc, name) {
    const info = await dc.dataBreakpointInfoRequest({ name });
    assert.ok(info.body.dataId, `no address for ${name}`);
    return { dataId: info.body.dataId, address: info.body.dataId.split('/')[0] };
}

async function main() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaron-dap-'));
    const disk = path.join(folder, 'program.dsk');
    fs.writeFileSync(disk, programDisk(fs.readFileSync(env('KELVARON_TEST_BOOT_SECTOR')),
        fs.readFileSync(path.join(programDir, 'dap_program.as'))));
    const before = fs.readFileSync(disk);

    const [runtime, executable] = process.env.KELVARON_WINDOW
        ? ['sh', path.join(__dirname, 'window_adapter.sh')]
        : [env('KELVARON_HEADLESS'), '--dap'];
    const dc = new DebugClient(runtime, executable, 'kelvaron',
        { env: { ...process.env, KELVARON_ROMS: env('KELVARON_TEST_ROMS') } }, true);
    dc.defaultTimeout = 60000;
    await dc.start();
    let disconnected = false;
    try {
        const init = await dc.initializeRequest({ adapterID: 'kelvaron', linesStartAt1: true,
            columnsStartAt1: true, pathFormat: 'path' });
        assert.ok(init.body.supportsDataBreakpoints && init.body.supportsReadMemoryRequest);

        const initialized = dc.waitForEvent('initialized');
        await dc.launchRequest({ cwd: folder, letters: 'I', disk1: 'program.dsk',
            symbols: [path.join(programDir, 'dap_program.dbg'),
                path.join(programDir, 'dap_program.lbl')] });
        await initialized;
        const set = await dc.setBreakpointsRequest({ source: { path: source },
            breakpoints: [{ line: CALL_LINE }] });
        assert.strictEqual(set.body.breakpoints[0].verified, true);
        assert.strictEqual(set.body.breakpoints[0].line, CALL_LINE);

        // The boot, then main's first line.
        let stop = await stopAfter(dc, () => dc.configurationDoneRequest());
        assert.strictEqual(stop.reason, 'breakpoint');
        let frame = await topFrame(dc);
        assert.strictEqual(frame.line, CALL_LINE);
        assert.ok(frame.source.path.endsWith('dap_program.c'));
        const counter = (await addressOf(dc, '_counter')).address;
        assert.strictEqual(await byteAt(dc, counter), 0);

        // Over the call: the next line, the call's work done.
        stop = await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }));
        assert.strictEqual(stop.reason, 'step');
        frame = await topFrame(dc);
        assert.strictEqual(frame.line, AFTER_CALL_LINE);
        assert.strictEqual(await byteAt(dc, counter), 20);

        const scopes = await dc.scopesRequest({ frameId: frame.id });
        const registers = await dc.variablesRequest({
            variablesReference: scopes.body.scopes[0].variablesReference });
        const pc = registers.body.variables.find((v) => v.name === 'PC');
        assert.strictEqual(parseInt(pc.value.slice(1), 16),
            parseInt(frame.instructionPointerReference, 16));
        const listing = await dc.disassembleRequest({
            memoryReference: frame.instructionPointerReference, instructionCount: 4 });
        assert.strictEqual(listing.body.instructions.length, 4);

        // The speaker's switch, read by the program: the stop comes after the read.
        const speaker = await addressOf(dc, '0xC030');
        await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: speaker.dataId,
            accessType: 'read' }] });
        stop = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
        assert.strictEqual(stop.reason, 'data breakpoint');
        assert.strictEqual(await byteAt(dc, counter), 21);

        // To the end: the sector written, then the program returns.
        await dc.setDataBreakpointsRequest({ breakpoints: [] });
        await dc.setBreakpointsRequest({ source: { path: source },
            breakpoints: [{ line: RETURN_LINE }] });
        stop = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
        assert.strictEqual(stop.reason, 'breakpoint');
        assert.strictEqual((await topFrame(dc)).line, RETURN_LINE);
        assert.strictEqual(await byteAt(dc, (await addressOf(dc, '_written')).address), 0);

        const terminated = dc.waitForEvent('terminated');
        const exited = dc.waitForEvent('exited');
        await dc.disconnectRequest({});
        disconnected = true;
        await terminated;
        assert.strictEqual((await exited).body.exitCode, 0);
    } finally {
        // After its disconnect the adapter has ended; stop() would send another one.
        if (disconnected) dc.stopAdapter();
        else await dc.stop();
    }
    // Track 34, sector 0 (file sector 0): byte i = i, written back by the shutdown.
    const after = fs.readFileSync(disk);
    const sector = after.subarray(34 * 4096, 34 * 4096 + 256);
    for (let i = 0; i < 256; ++i) assert.strictEqual(sector[i], i, `byte ${i} of the sector`);
    assert.ok(before.subarray(0, 34 * 4096).equals(after.subarray(0, 34 * 4096)));
    fs.rmSync(folder, { recursive: true, force: true });
}

main().then(() => process.exit(0), (error) => {
    console.error(error);
    process.exit(1);
});
