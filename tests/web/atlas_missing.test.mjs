// A page served without its glyph atlases draws no text, and says so in its status
// line, naming the atlas it could not fetch.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

let site, server, browser;
before(async () => {
  // The site without its atlases: every other file of build/web, linked.
  h.need(path.join(h.webDir, 'index.html'), 'the web build (./dev web)');
  site = fs.mkdtempSync(path.join(os.tmpdir(), 'tovik-web-'));
  for (const name of fs.readdirSync(h.webDir)) {
    if (!name.endsWith('.atlas')) fs.symlinkSync(path.join(h.webDir, name), path.join(site, name));
  }
  server = await h.serve(site);
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (site) fs.rmSync(site, { recursive: true, force: true });
});

test('the status line names the atlas a page could not fetch', { timeout: 120000 }, async () => {
  const { page, context } = await h.openPage({ server, browser }, { hashes: false });
  try {
    // The game's title screen, at its first tick, draws text.
    await page.waitForFunction(() => window.tovik.framesShown >= 2, null, { timeout: 20000 });
    const status = await page.locator('#tovik-status').innerText();
    assert.match(status, /^The glyph atlas sans-\d+\.atlas could not be fetched \(HTTP 404\): text of that size is not drawn\./);
    assert.match(status, /tovik-atlas DIR/);
  } finally {
    await context.close();
  }
});
