// The game's page: it loads, shows the same first frames as the native game
// (the cleared window, then the title screen), has the page's elements, and its
// Run menu's check marks follow Ctrl+L and Ctrl+R.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

let s;
before(async () => { s = await h.session(); });
after(async () => { await s?.done(); });

test('the page loads and its first frames are the native game\'s', { timeout: 120000 }, async () => {
  // The demo starts with periodic events: its second frame is the title screen.
  const native = h.nativeHashes(h.demoScript);
  const { page, errors, context } = await h.openPage(s);
  try {
    assert.equal(await page.title(), 'TOVIK Graphics');
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('tovik-canvas');
      const r = c.getBoundingClientRect();
      return { tag: c.tagName, width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height };
    });
    assert.deepEqual(canvas, { tag: 'CANVAS', width: h.kWidth, height: h.kHeight,
                               cssWidth: h.kWidth, cssHeight: h.kHeight });
    // The log panel holds the log's 25 lines of the 12-pixel fixed-pitch face, 14 pixels each.
    assert.deepEqual(await page.evaluate(() => {
      const c = document.getElementById('tovik-log-canvas');
      return [c.width, c.height];
    }), [h.kWidth, 25 * 14]);
    // The game animates from the start: the first tick draws the title screen.
    await page.waitForFunction(() => window.tovik.framesShown >= 2, null, { timeout: 10000 });
    const hashes = await h.frameHashes(page);
    assert.equal(hashes[0], native[0], 'the first frame (the cleared window) differs from the native one');
    assert.equal(hashes[1], native[1], 'the title screen differs from the native one');
    assert.equal(await h.readScript(page), null, 'a fresh profile has no TOVIK.SCR');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('without ?hashes=1 the page keeps no hashes', { timeout: 60000 }, async () => {
  const { page, context } = await h.openPage(s, { hashes: false });
  try {
    await page.waitForFunction(() => window.tovik.framesShown >= 2, null, { timeout: 10000 });
    assert.deepEqual(await h.frameHashes(page), []);
  } finally {
    await context.close();
  }
});

test('without ?test=1 the page has no test hook, and its words come from the program',
     { timeout: 60000 }, async () => {
  const context = await s.browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  try {
    await page.goto(s.server.url + 'index.html', { waitUntil: 'load' });
    await page.waitForFunction(() => document.querySelectorAll('#tovik-menubar [data-command]').length > 0,
                               null, { timeout: 30000 });
    assert.equal(await page.evaluate(() => typeof window.tovik), 'undefined');
    const note = await page.locator('#tovik-note').innerText();
    assert.match(note, /Control keys \(Ctrl\+A, H, F, L, R, P, O and Q\) go to the program/);
    assert.match(note, /The script file TOVIK\.SCR is kept/);
    assert.equal(await page.locator('#tovik-save-script').getAttribute('title'), 'Download TOVIK.SCR');
    // A fresh profile has no script: "Save script" says how to make one.
    await page.click('#tovik-save-script');
    assert.equal(await page.locator('#tovik-status').innerText(),
                 'There is no TOVIK.SCR yet: record one with Run, Record Script (Ctrl+R).');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

const menuState = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('#tovik-menubar [data-command]'), (e) => ({
    command: Number(e.dataset.command),
    checked: e.getAttribute('aria-checked'),
    disabled: e.getAttribute('aria-disabled') === 'true',
    label: e.querySelector('.tovik-label').textContent,
    keys: e.querySelector('.tovik-keys').textContent,
  })));
const checked = async (page, id) =>
  (await menuState(page)).find((m) => m.command === id)?.checked;

test('the Run menu: its items in order, and check marks that follow Ctrl+L and Ctrl+R',
     { timeout: 120000 }, async () => {
  const { page, errors, context } = await h.openPage(s);
  try {
    // Read while the menu is closed: the items are in the page all the same.
    const items = await menuState(page);
    assert.deepEqual(items.map((m) => m.command), [1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9]);
    assert.deepEqual(items.map((m) => m.disabled), [...Array(8).fill(false), ...Array(4).fill(true)]);
    for (const m of items) assert.ok(m.checked === 'true' || m.checked === 'false', JSON.stringify(m));
    assert.deepEqual(items.slice(0, 8).map((m) => [m.label, m.keys]), [
      ['Animate', 'Ctrl+A'], ['Halt animation', 'Ctrl+H'], ['Advance one frame', 'Ctrl+F'],
      ['Logging', 'Ctrl+L'], ['Record Script', 'Ctrl+R'], ['Playback Script', 'Ctrl+P'],
      ['Play One Script', 'Ctrl+O'], ['Quit', 'Ctrl+Q']]);
    assert.deepEqual(items.slice(8).map((m) => m.keys), ['', '', '', '']);
    assert.equal(await page.locator('#tovik-run-title').innerText().then((t) => t.trim()), 'Run');
    // The game switches the log off at its start; nothing records yet.
    assert.equal(await checked(page, h.Cmd.logging), 'false');
    assert.equal(await checked(page, h.Cmd.record), 'false');

    await page.evaluate(() => { window.tovikTestMark = 1; });
    const steps = [
      ['l', { [h.Cmd.logging]: 'true', [h.Cmd.record]: 'false' }],
      ['r', { [h.Cmd.logging]: 'true', [h.Cmd.record]: 'true' }],
      ['l', { [h.Cmd.logging]: 'false', [h.Cmd.record]: 'true' }],
      ['r', { [h.Cmd.logging]: 'false', [h.Cmd.record]: 'false' }],
    ];
    for (const [letter, want] of steps) {
      await h.command(page, letter);
      for (const [id, state] of Object.entries(want)) {
        assert.equal(await checked(page, Number(id)), state,
                     `after Ctrl+${letter.toUpperCase()}: data-command ${id} is not aria-checked=${state}`);
      }
    }
    // The menu by the keyboard: Alt+R opens it, the Logging item's mnemonic chooses it.
    await page.keyboard.press('Alt+r');
    assert.equal(await page.locator('#tovik-run-menu').isVisible(), true, 'Alt+R did not open the menu');
    await page.keyboard.press('l');
    await h.idle(page, 'the Logging item to be taken');
    assert.equal(await page.locator('#tovik-run-menu').isVisible(), false, 'choosing left the menu open');
    assert.equal(await checked(page, h.Cmd.logging), 'true', 'Alt+R, L did not switch logging on');
    // The browser did not take the keys: the page was neither reloaded nor left.
    assert.equal(await page.evaluate(() => window.tovikTestMark), 1);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
