// Recording in the page: a click on the canvas and typed keys between Ctrl+R and
// Ctrl+R make the TOVIK.SCR that the native library records for the same input;
// that script replays natively to the frame the page shows, and a script the
// native game recorded plays in the page frame by frame as it does natively.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.done(); });

// One input, as the page gets it and as native_record's actions. Ctrl+F's tick
// comes 100 ms after it: the test lets it come before the next input, and so
// does the native run ("tick" lets its virtual clock reach it).
const input = [
  { page: (p) => h.command(p, 'h'), native: ['halt', 'tick'] },  // the tick armed before the halt
  { page: (p) => h.settle(p), native: [] },
  { page: (p) => h.command(p, 'r'), native: ['record'] },
  { page: (p) => h.clickDevice(p, 350, 180), native: ['click:350,180'] },  // starts the game
  ...Array(3).fill({ page: async (p) => { await p.keyboard.press('Control+f'); await h.settle(p); },
                     native: ['step', 'tick'] }),
  { page: (p) => h.clickDevice(p, 100, 400), native: ['click:100,400'] },
  ...[['q', 113], ['Z', 90], ['Enter', 13], ['Backspace', 8], ['Tab', 9], ['Escape', 27]].map(
    ([key, code]) => ({ page: async (p) => { await p.keyboard.press(key); await h.idle(p); },
                        native: [`key:${code}`] })),
  { page: (p) => h.clickDevice(p, 30, 482), native: ['click:30,482'] },  // the pause button
  { page: async (p) => { await p.keyboard.press('Control+f'); await h.settle(p); },
    native: ['step', 'tick'] },
  { page: (p) => h.command(p, 'r'), native: ['record'] },
];
// Worked out from the script format: device (X, Y) is library (X - 300, 250 - Y);
// the three steps are one run of periodic events.
const expectedScript = [
  'TOVIK_MOUSE(50, 70);', 'TOVIK_PERIODIC(3);', 'TOVIK_MOUSE(-200, -150);',
  'TOVIK_KBD(113);', 'TOVIK_KBD(90);', 'TOVIK_KBD(13);', 'TOVIK_KBD(8);', 'TOVIK_KBD(9);',
  'TOVIK_KBD(27);', 'TOVIK_MOUSE(-270, -232);', 'TOVIK_PERIODIC(1);',
].map((l) => l + '\r\n').join('');

for (const scale of [1, 2]) {
  test(`a recording in the page (device pixel ratio ${scale}) is the native one, and replays natively ` +
       'to the frame the page shows', { timeout: 180000 }, async () => {
    const native = h.nativeRecord(input.flatMap((i) => i.native));
    assert.equal(native.script?.toString('latin1'), expectedScript,
                 'the native library recorded something else than the format says');

    const context = await s.browser.newContext({ viewport: { width: 1400, height: 1200 },
                                                 deviceScaleFactor: scale });
    const { page, errors } = await h.openPage(s, { context });
    try {
      for (const step of input) await step.page(page);
      const recorded = await h.readScript(page);
      assert.equal(recorded?.toString('latin1'), expectedScript, 'TOVIK.SCR recorded in the page');

      const shown = (await h.frameHashes(page)).at(-1);
      assert.equal(shown, native.lastFrame, 'the page\'s last frame differs from the native game\'s');
      const file = h.tempFile('recorded.scr', recorded);
      try {
        assert.equal(h.nativeHashes(file.file).at(-1), shown,
                     'tovik-replay of the page\'s recording ends on another frame than the page');
      } finally {
        file.remove();
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
}

test('a script recorded natively plays in the page frame by frame as tovik-replay plays it',
     { timeout: 180000 }, async () => {
  // Recorded while animating: the headless clock makes the ticks in between exact.
  const native = h.nativeRecord([
    'record', ...Array(6).fill('tick'), 'click:420,300', ...Array(9).fill('tick'),
    'click:150,100', 'key:97', ...Array(4).fill('tick'), 'click:30,482', 'tick', 'tick',
    'click:30,482', ...Array(3).fill('tick'), 'halt', 'record',
  ]);
  assert.ok(native.script && native.script.includes('TOVIK_PERIODIC('), 'the native recording has no ticks');
  const file = h.tempFile('native.scr', native.script);
  let want;
  try {
    want = h.nativeHashes(file.file);
  } finally {
    file.remove();
  }
  assert.equal(want.at(-1), native.lastFrame, 'tovik-replay ends on another frame than the recording did');

  const { page, errors, context } = await h.openPage(s);
  try {
    await h.writeScript(page, native.script);
    const got = await h.playScript(page, want.length - 1);
    const diff = h.firstDifference(got, want.slice(1));
    assert.equal(diff, null, `the native recording in the page: ${diff}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
