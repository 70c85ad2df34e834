// The page side of the browser backend (web_backend.cpp): the drawing canvas, the
// menu bar, the log panel, input, the script file kept across reloads, and the
// test hook window.tovik. Plain DOM, no framework; emscripten puts it before the
// program's own code (--pre-js), so it reaches the module's FS, HEAPU8 and HEAP32.
//
// The program runs in turns: it runs until its wait blocks, then the backend
// calls TovikWeb.sleep, the program is suspended (Asyncify) and the browser has
// the page; input or the wait's deadline wakes it again. Input is queued here and
// taken by the backend (takeInput) whenever it runs.
var TovikWeb = (function () {
  'use strict';

  // platform.h's Msg values that the page posts.
  var MSG_CLOSE = 4, MSG_LBUTTONDOWN = 6, MSG_KEYDOWN = 7, MSG_KEYUP = 8, MSG_COMMAND = 10;
  // platform.h's MenuFlags.
  var MENU_CHECKED = 1, MENU_GRAYED = 2, MENU_SEPARATOR = 4;
  var GRAPHICS = 0, LOG = 1;  // the backend's roles: the canvas, the log panel
  var SCRIPT = 'TOVIK.SCR';   // in the program's current directory

  var pageName = (location.pathname.split('/').pop() || 'index').replace(/\.html?$/, '') || 'index';
  var storageKey = 'tovik/' + pageName + '/' + SCRIPT;
  var hashesWanted = new URLSearchParams(location.search).get('hashes') === '1';

  var input = [];         // [role, kind, a, b], oldest first
  var resume = null;      // wakes the suspended program
  var sleepTimer = null;
  var idleNow = false;    // suspended in its wait with nothing queued
  var idleWaiters = [];
  var turnChannel = new MessageChannel();
  var turnToken = null;
  var fsReady = false;
  var keptStamp = null;   // the script file as last kept (size and time), or null
  var windows = [null, null];
  var menus = [];         // {title, items: [{text, id, flags}]}, as the backend sent them
  var building = null;
  var openMenu = -1;      // index into menus, or -1
  var activeItem = -1;
  var programEnded = false;

  // ---- The test hook ----------------------------------------------------------
  var readyResolve, exitedResolve, readyDone = false;
  var hook = {
    ready: new Promise(function (resolve) { readyResolve = resolve; }),
    exited: new Promise(function (resolve) { exitedResolve = resolve; }),
    framesShown: 0,
    frameHashes: [],
    readScript: readScript,
    writeScript: writeScript,
    idle: function () {
      if (idleNow && input.length === 0) return Promise.resolve();
      return new Promise(function (resolve) { idleWaiters.push(resolve); });
    }
  };
  window.tovik = hook;

  function byId(id) { return document.getElementById(id); }

  function say(text) {
    var status = byId('tovik-status');
    if (status) status.textContent = text;
  }

  // ---- Waking and sleeping ------------------------------------------------------
  function post(role, kind, a, b) {
    if (programEnded) return;
    input.push([role, kind, a | 0, b | 0]);
    idleNow = false;
    if (resume) resume();
  }

  // Called by the backend with the wait's timeout (-1: none; 0: only the browser's
  // turn); wakeUp resumes the program.
  function sleep(timeout, wakeUp) {
    var done = false;
    function wake() {
      if (done) return;
      done = true;
      if (resume === wake) resume = null;
      if (turnToken === wake) turnToken = null;
      if (sleepTimer !== null) clearTimeout(sleepTimer);
      sleepTimer = null;
      idleNow = false;
      wakeUp();
    }
    resume = wake;
    if (input.length) return wake();
    if (timeout === 0) {
      turnToken = wake;
      turnChannel.port2.postMessage(0);
    } else if (timeout > 0) {
      sleepTimer = setTimeout(wake, timeout);
    }
  }
  turnChannel.port1.onmessage = function () { if (turnToken) turnToken(); };

  function turnEnding(idle) {
    keepScript();
    idleNow = idle && input.length === 0;
    if (!idleNow) return;
    var waiting = idleWaiters;
    idleWaiters = [];
    waiting.forEach(function (resolve) { resolve(); });
  }

  function takeInput(ptr) {
    if (!input.length) return 0;
    var m = input.shift();
    for (var i = 0; i < 4; ++i) HEAP32[(ptr >> 2) + i] = m[i];
    return 1;
  }

  // ---- Windows ------------------------------------------------------------------
  function createWindow(role, title, width, height) {
    var canvas = byId(role === GRAPHICS ? 'tovik-canvas' : 'tovik-log-canvas');
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    var ctx = canvas.getContext('2d', { alpha: false });
    windows[role] = { canvas: canvas, ctx: ctx, image: ctx.createImageData(width, height) };
    if (role === GRAPHICS) document.title = title;
    else byId('tovik-log-caption').textContent = title;
    fitToScreen();
  }

  function showWindow(role) {
    var element = byId(role === GRAPHICS ? 'tovik-window' : 'tovik-log');
    if (element) element.hidden = false;
  }

  function destroyWindow(role) {
    var element = byId(role === GRAPHICS ? 'tovik-window' : 'tovik-log');
    if (element) element.classList.add('tovik-closed');
    if (role === GRAPHICS) closeMenu();
  }

  function blit(role, ptr, width, top, bottom) {
    var w = windows[role];
    if (!w) return;
    var from = top * width * 4, to = bottom * width * 4;
    w.image.data.set(HEAPU8.subarray(ptr + from, ptr + to), from);
    w.ctx.putImageData(w.image, 0, 0, 0, top, width, bottom - top);
    if (role === GRAPHICS && hook.framesShown > 0 && !readyDone) {
      readyDone = true;
      if (performance.mark) performance.mark('tovik-first-frame');
      readyResolve();
    }
  }

  function frameShown(hash) {
    hook.framesShown++;
    if (hash !== null) hook.frameHashes.push(hash);
  }

  // Library pixels stay whole: each is N x N screen pixels, N the screen's density
  // rounded to a whole number.
  function fitToScreen() {
    var ratio = window.devicePixelRatio || 1;
    var n = Math.max(1, Math.round(ratio));
    windows.forEach(function (w) {
      if (!w) return;
      w.canvas.style.width = (w.canvas.width * n / ratio) + 'px';
      w.canvas.style.height = (w.canvas.height * n / ratio) + 'px';
    });
  }

  function screenSize() {
    return [window.screen.width | 0, window.screen.height | 0];
  }

  // ---- Menus ----------------------------------------------------------------------
  function menuBegin() { building = []; }
  function menuTitle(text) { building.push({ title: text, items: [] }); }
  function menuItem(text, id, flags) {
    if (building.length) building[building.length - 1].items.push({ text: text, id: id, flags: flags });
  }
  function menuEnd() {
    menus = building;
    building = null;
    renderMenus();
  }

  // "&Record Script\tCtrl+R": the label, its mnemonic letter and the shortcut text.
  function parseLabel(text) {
    var tab = text.indexOf('\t');
    var keys = tab >= 0 ? text.slice(tab + 1) : '';
    var raw = tab >= 0 ? text.slice(0, tab) : text;
    var parts = [], mnemonic = '', plain = '';
    for (var i = 0; i < raw.length; ++i) {
      if (raw[i] === '&' && i + 1 < raw.length) {
        ++i;
        if (raw[i] !== '&' && !mnemonic) {
          mnemonic = raw[i].toLowerCase();
          parts.push({ text: raw[i], underline: true });
          plain += raw[i];
          continue;
        }
      }
      parts.push({ text: raw[i], underline: false });
      plain += raw[i];
    }
    return { parts: parts, plain: plain, mnemonic: mnemonic, keys: keys };
  }

  function labelInto(element, label) {
    label.parts.forEach(function (p) {
      if (p.underline) {
        var u = document.createElement('u');
        u.textContent = p.text;
        element.appendChild(u);
      } else {
        element.appendChild(document.createTextNode(p.text));
      }
    });
  }

  function renderMenus() {
    var bar = byId('tovik-menubar');
    if (!bar) return;
    bar.textContent = '';
    menus.forEach(function (menu, index) {
      var label = parseLabel(menu.title);
      var name = label.plain.toLowerCase().replace(/[^a-z0-9]+/g, '-');
      var box = document.createElement('div');
      box.className = 'tovik-menu';
      var title = document.createElement('button');
      title.type = 'button';
      title.id = 'tovik-' + name + '-title';
      title.className = 'tovik-menu-title';
      title.setAttribute('role', 'menuitem');
      title.setAttribute('aria-haspopup', 'true');
      title.setAttribute('aria-expanded', index === openMenu ? 'true' : 'false');
      title.tabIndex = -1;
      labelInto(title, label);
      title.addEventListener('mousedown', function (e) {
        e.preventDefault();
        e.stopPropagation();
        if (openMenu === index) closeMenu(); else showMenu(index, -1);
      });
      var popup = document.createElement('div');
      popup.id = 'tovik-' + name + '-menu';
      popup.className = 'tovik-popup';
      popup.setAttribute('role', 'menu');
      popup.hidden = index !== openMenu;
      menu.items.forEach(function (item, i) {
        var row = document.createElement('div');
        if (item.flags & MENU_SEPARATOR) {
          row.className = 'tovik-separator';
          row.setAttribute('role', 'separator');
          popup.appendChild(row);
          return;
        }
        var l = parseLabel(item.text);
        var checked = (item.flags & MENU_CHECKED) !== 0;
        row.className = 'tovik-item' + (index === openMenu && i === activeItem ? ' active' : '');
        row.setAttribute('role', 'menuitemcheckbox');
        row.setAttribute('data-command', String(item.id));
        row.setAttribute('aria-checked', checked ? 'true' : 'false');
        if (item.flags & MENU_GRAYED) row.setAttribute('aria-disabled', 'true');
        var check = document.createElement('span');
        check.className = 'tovik-check';
        check.textContent = checked ? '\u2713' : '';
        var text = document.createElement('span');
        text.className = 'tovik-label';
        labelInto(text, l);
        var keys = document.createElement('span');
        keys.className = 'tovik-keys';
        keys.textContent = l.keys;
        row.appendChild(check);
        row.appendChild(text);
        row.appendChild(keys);
        row.addEventListener('mousedown', function (e) { e.preventDefault(); e.stopPropagation(); });
        row.addEventListener('mouseenter', function () { setActive(i); });
        row.addEventListener('click', function (e) {
          e.stopPropagation();
          choose(index, i);
        });
        popup.appendChild(row);
      });
      box.appendChild(title);
      box.appendChild(popup);
      bar.appendChild(box);
    });
  }

  function enabled(item) { return !(item.flags & (MENU_SEPARATOR | MENU_GRAYED)); }

  function showMenu(index, active) {
    openMenu = index;
    activeItem = active;
    renderMenus();
  }

  function closeMenu() {
    if (openMenu < 0) return false;
    openMenu = -1;
    activeItem = -1;
    renderMenus();
    return true;
  }

  function setActive(i) {
    if (openMenu < 0 || activeItem === i) return;
    activeItem = i;
    var rows = byId('tovik-menubar').querySelectorAll('.tovik-menu')[openMenu].querySelectorAll('.tovik-popup > *');
    rows.forEach(function (row, r) { row.classList.toggle('active', r === i && row.classList.contains('tovik-item')); });
  }

  function choose(index, i) {
    var item = menus[index] && menus[index].items[i];
    if (!item || !enabled(item)) return;
    closeMenu();
    post(GRAPHICS, MSG_COMMAND, item.id, 0);
  }

  // Keys while a menu is open: up and down, Enter, Escape, the items' letters.
  function menuKey(e) {
    var items = menus[openMenu].items;
    var step = e.key === 'ArrowDown' || (e.key === 'Tab' && !e.shiftKey) ? 1
             : e.key === 'ArrowUp' || (e.key === 'Tab' && e.shiftKey) ? -1 : 0;
    if (step) {
      var i = activeItem;
      for (var n = 0; n < items.length; ++n) {
        i = (i + step + items.length) % items.length;
        if (enabled(items[i])) break;
      }
      setActive(i);
    } else if (e.key === 'Enter' || e.key === ' ') {
      if (activeItem >= 0) choose(openMenu, activeItem);
    } else if (e.key === 'Escape') {
      closeMenu();
    } else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) {
      var letter = e.key.toLowerCase();
      for (var k = 0; k < items.length; ++k)
        if (enabled(items[k]) && parseLabel(items[k].text).mnemonic === letter) return choose(openMenu, k);
    }
  }

  // The letters of the items' "Ctrl+X" shortcuts: the page keeps them from the browser.
  function commandLetters() {
    var letters = '';
    menus.forEach(function (menu) {
      menu.items.forEach(function (item) {
        var m = /^Ctrl\+([A-Za-z])$/.exec(parseLabel(item.text).keys);
        if (m) letters += m[1].toUpperCase();
      });
    });
    return letters;
  }

  // ---- Input ------------------------------------------------------------------------
  // The one byte a key types, or -1: Latin-1 only; Control with a letter types 1 to 26.
  function typedByte(e) {
    if (e.ctrlKey && e.keyCode >= 65 && e.keyCode <= 90) return e.keyCode - 64;
    switch (e.key) {
      case 'Enter': return 13;
      case 'Backspace': return 8;
      case 'Tab': return 9;
      case 'Escape': return 27;
    }
    if (e.key && e.key.length === 1) {
      var c = e.key.charCodeAt(0);
      if (c < 256 && c !== 127) return c;
    }
    return -1;
  }

  function onKeyDown(e) {
    if (e.isComposing || programEnded) return;
    if (openMenu >= 0) {
      e.preventDefault();
      menuKey(e);
      return;
    }
    if (e.altKey && !e.ctrlKey && !e.metaKey && e.key && e.key.length === 1) {
      var letter = e.key.toLowerCase();
      for (var m = 0; m < menus.length; ++m) {
        if (parseLabel(menus[m].title).mnemonic === letter) {
          e.preventDefault();
          showMenu(m, -1);
          return;
        }
      }
    }
    var vk = e.keyCode | 0, byte = typedByte(e);
    if (vk === 0 && byte < 0) return;
    var plainKey = !e.ctrlKey && !e.altKey && !e.metaKey;
    var command = e.ctrlKey && !e.altKey && !e.metaKey && vk >= 65 && vk <= 90 &&
                  commandLetters().indexOf(String.fromCharCode(vk)) >= 0;
    if (command || (plainKey && byte >= 0)) e.preventDefault();
    post(GRAPHICS, MSG_KEYDOWN, vk, byte);
  }

  function onKeyUp(e) {
    var vk = e.keyCode | 0;
    if (vk) post(GRAPHICS, MSG_KEYUP, vk, 0);
  }

  function onCanvasDown(e) {
    if (e.button !== 0) return;
    e.preventDefault();
    if (closeMenu()) return;  // a click outside an open menu only closes it
    var canvas = e.currentTarget, r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    x = Math.min(Math.max(x, 0), canvas.width - 1);
    y = Math.min(Math.max(y, 0), canvas.height - 1);
    post(GRAPHICS, MSG_LBUTTONDOWN, x, y);
  }

  // ---- The script file ------------------------------------------------------------
  function stamp() {
    try {
      var st = FS.stat(SCRIPT);
      return st.size + ':' + st.mtime.getTime();
    } catch (e) {
      return null;
    }
  }

  function toBinaryString(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 8192)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return s;
  }

  function fromBinaryString(s) {
    var bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i) & 255;
    return bytes;
  }

  // The script file into the browser's storage, when it changed: before every
  // turn of the browser, so a statement written is kept before the page can go.
  function keepScript() {
    if (!fsReady) return;
    var now = stamp();
    if (now === keptStamp) return;
    try {
      if (now === null) localStorage.removeItem(storageKey);
      else localStorage.setItem(storageKey, toBinaryString(FS.readFile(SCRIPT)));
      keptStamp = now;
    } catch (e) {
      keptStamp = now;
      say('TOVIK.SCR could not be kept for your next visit (' + e.name + '): save it with "Save script".');
    }
  }

  function restoreScript() {
    var saved = null;
    try { saved = localStorage.getItem(storageKey); } catch (e) { saved = null; }
    if (saved !== null) FS.writeFile(SCRIPT, fromBinaryString(saved));
    fsReady = true;
    keptStamp = stamp();
  }

  function readScript() {
    if (!fsReady) {
      var saved = null;
      try { saved = localStorage.getItem(storageKey); } catch (e) { saved = null; }
      return saved === null ? null : fromBinaryString(saved);
    }
    try {
      return new Uint8Array(FS.readFile(SCRIPT));
    } catch (e) {
      return null;
    }
  }

  // Replaces the file, as saving a new file over it would: a stream the program
  // has open on the old one keeps reading or writing that one.
  function writeScript(bytes) {
    bytes = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : new Uint8Array(bytes);
    if (!fsReady) {
      localStorage.setItem(storageKey, toBinaryString(bytes));
      return;
    }
    try { FS.unlink(SCRIPT); } catch (e) { /* there was none */ }
    FS.writeFile(SCRIPT, bytes);
    keepScript();
  }

  function saveScript() {
    var bytes = readScript();
    if (!bytes) {
      say('There is no TOVIK.SCR yet: record one with Run, Record Script (Ctrl+R).');
      return;
    }
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = SCRIPT;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  function loadFile(file) {
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      writeScript(new Uint8Array(buffer));
      say('Loaded ' + file.name + ' as TOVIK.SCR (' + buffer.byteLength +
          ' bytes): play it with Run, Playback Script (Ctrl+P).');
    }, function () {
      say(file.name + ' could not be read.');
    });
  }

  // ---- Glyph atlases ----------------------------------------------------------------
  // Fetched when the program first draws a face at an em, and waited for: a
  // synchronous request, whose binary answer comes as text of one byte a character.
  var fetchedAtlas = null;

  function atlasFetch(mono, em) {
    fetchedAtlas = null;
    var request = new XMLHttpRequest();
    try {
      request.open('GET', (mono ? 'mono-' : 'sans-') + em + '.atlas', false);
      request.overrideMimeType('text/plain; charset=x-user-defined');
      request.send(null);
    } catch (e) {
      return -1;
    }
    if (request.status !== 200) return -1;
    fetchedAtlas = request.responseText;
    return fetchedAtlas.length;
  }

  function atlasTake(ptr) {
    var text = fetchedAtlas || '';
    for (var i = 0; i < text.length; ++i) HEAPU8[ptr + i] = text.charCodeAt(i) & 255;
    fetchedAtlas = null;
  }

  // ---- The page -------------------------------------------------------------------
  function wirePage() {
    var canvas = byId('tovik-canvas');
    if (canvas) canvas.addEventListener('mousedown', onCanvasDown);
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
    document.addEventListener('mousedown', function () { closeMenu(); });
    window.addEventListener('resize', fitToScreen);
    var save = byId('tovik-save-script'), load = byId('tovik-load-script'), file = byId('tovik-script-file');
    if (save) save.addEventListener('click', saveScript);
    if (load && file) load.addEventListener('click', function () { file.click(); });
    if (file) file.addEventListener('change', function () {
      loadFile(file.files[0]);
      file.value = '';
    });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) loadFile(e.dataTransfer.files[0]);
    });
    // Leaving the page closes the program's window, and the program runs to its end
    // before the page goes (a recording writes its last events).
    window.addEventListener('pagehide', function () {
      post(GRAPHICS, MSG_CLOSE, 0, 0);
      keepScript();
    });
  }

  function start() {
    var result;
    try {
      result = Module['ccall']('main', 'number', ['number', 'number'], [0, 0], { async: true });
    } catch (e) {
      say('The program stopped: ' + e);
      return;
    }
    Promise.resolve(result).then(function (status) {
      programEnded = true;
      resume = null;
      Module['_tovik_web_program_ended']();
      idleNow = true;
      keepScript();
      say('The program has ended.');
      exitedResolve(status);
    }, function (e) {
      say('The program stopped: ' + e);
    });
  }

  Module['preRun'] = (Module['preRun'] || []).concat([restoreScript]);
  Module['onRuntimeInitialized'] = start;
  Module['onAbort'] = function (what) { say('The program stopped: ' + what); };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wirePage);
  else wirePage();

  return {
    hashesWanted: function () { return hashesWanted; },
    screenSize: screenSize,
    createWindow: createWindow,
    showWindow: showWindow,
    destroyWindow: destroyWindow,
    menuBegin: menuBegin,
    menuTitle: menuTitle,
    menuItem: menuItem,
    menuEnd: menuEnd,
    blit: blit,
    frameShown: frameShown,
    takeInput: takeInput,
    turnEnding: turnEnding,
    sleep: sleep,
    atlasFetch: atlasFetch,
    atlasTake: atlasTake
  };
})();
