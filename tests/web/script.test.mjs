// The page's script file over a visit: a script loaded into the page replaces
// what the next playback reads, whatever the playback before it left open, and a
// script played to its end plays again; a script too large for the browser's
// storage is said to be lost, and the page keeps saying so, across a reload, until
// a script is kept again.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.done(); });

const lines = (...l) => l.map((x) => x + '\r\n').join('');

// Loads BYTES through the page's "Load script" file input, as the user does.
async function load(page, name, bytes) {
  await page.setInputFiles('#tovik-script-file', { name, mimeType: 'application/octet-stream',
                                                   buffer: Buffer.from(bytes) });
  await page.waitForFunction((n) => document.getElementById('tovik-status').textContent
                                      .startsWith('Loaded ' + n), name, { timeout: 20000 });
}

const warning = (page) => page.evaluate(() => {
  const w = document.getElementById('tovik-script-warning');
  return w ? w.textContent : null;
});

test('a loaded script is what the next playback plays, from its start, and plays again',
     { timeout: 180000 }, async () => {
  // The first script ends at a line that is not a statement, which leaves its
  // stream open after that line; the loaded one then plays twice.
  const first = lines('TOVIK_MOUSE(50, 70);', 'TOVIK_PERIODIC(3);', 'not a statement',
                      'TOVIK_KBD(97);');
  const loaded = lines('TOVIK_PERIODIC(2);', 'TOVIK_MOUSE(-200, -150);', 'TOVIK_PERIODIC(3);',
                       'TOVIK_KBD(113);');
  const file = h.tempFile('whole.scr', lines('TOVIK_MOUSE(50, 70);', 'TOVIK_PERIODIC(3);') +
                                       loaded + loaded);
  let want;
  try {
    want = h.nativeHashes(file.file).slice(1);  // after the cleared window, a frame an event
  } finally {
    file.remove();
  }
  assert.equal(want.length, 4 + 7 + 7);

  const { page, errors, context } = await h.openPage(s);
  try {
    await h.writeScript(page, Buffer.from(first));
    const got = await h.playScript(page, 4);
    await load(page, 'loaded.scr', loaded);
    got.push(...await h.playScript(page, 7));
    got.push(...await h.playScript(page, 7));
    const diff = h.firstDifference(got, want);
    assert.equal(diff, null, `the first script's start, then the loaded one twice: ${diff}`);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a script the browser cannot keep is said to be lost until one is kept again',
     { timeout: 180000 }, async () => {
  const small = lines('TOVIK_KBD(1);');
  const other = lines('TOVIK_KBD(2);');
  // Beyond any browser's storage for a page: one character a byte.
  const big = Buffer.alloc(12 * 1024 * 1024, 'TOVIK_PERIODIC(1);\r\n');
  const { page, errors, context } = await h.openPage(s, { hashes: false });
  try {
    await load(page, 'small.scr', small);
    assert.equal(await warning(page), null, 'a script that was kept');

    await load(page, 'big.scr', big);
    assert.match(await warning(page) ?? '(none)',
                 /^TOVIK\.SCR could not be kept in this browser for your next visit \(\w+\): save it with "Save script"\.$/);
    await h.command(page, 'h');  // the program's turns go on; the line stays
    await h.settle(page);
    assert.match(await warning(page) ?? '(none)', /could not be kept/);
    assert.equal(await page.evaluate(() => window.tovik.readScript()?.length), big.length,
                 'the program has the big script');

    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.tovik && window.tovik.ready, null, { timeout: 30000 });
    await page.evaluate(() => window.tovik.ready);
    assert.equal(await h.readScript(page), null, 'the older script came back without a word');
    assert.match(await warning(page) ?? '(none)',
                 /^TOVIK\.SCR \(12582912 bytes\) could not be kept in this browser at your last visit \(\w+\), and is not here: load it again with "Load script"\.$/);

    await load(page, 'other.scr', other);
    assert.equal(await warning(page), null, 'kept again: the line goes');
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.tovik && window.tovik.ready, null, { timeout: 30000 });
    await page.evaluate(() => window.tovik.ready);
    assert.equal((await h.readScript(page))?.toString('latin1'), other);
    assert.equal(await warning(page), null);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
