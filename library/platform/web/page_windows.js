// The program's windows in the page: the drawing canvas under the menu bar and the
// log panel below it, drawn from what the backend sends (blit), and the mouse and
// the keys, posted to the program's graphics window.
TovikWeb.windows = (function () {
  'use strict';

  var byId = TovikWeb.byId;
  var shown = [];  // by role: {canvas, ctx}
  var framesShown = 0, firstFrameTold = false;

  function isGraphics(role) { return role === TovikWeb.facts.roles.graphics; }

  function toGraphics(kind, a, b) {
    TovikWeb.turns.post(TovikWeb.facts.roles.graphics, kind, a, b);
  }

  // The element of the window of role, with its caption and menu bar.
  function frameOf(role) { return byId(isGraphics(role) ? 'tovik-window' : 'tovik-log'); }

  function create(role, title, width, height) {
    var canvas = byId(isGraphics(role) ? 'tovik-canvas' : 'tovik-log-canvas');
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    var ctx = canvas.getContext('2d', { alpha: false });
    shown[role] = { canvas: canvas, ctx: ctx };
    if (isGraphics(role)) document.title = title;
    else byId('tovik-log-caption').textContent = title;
    fitToScreen();
  }

  function show(role) {
    var element = frameOf(role);
    if (element) element.hidden = false;
  }

  function destroy(role) {
    var element = frameOf(role);
    if (element) element.classList.add('tovik-closed');
    if (isGraphics(role)) TovikWeb.menus.close();
  }

  // The box from (left, top) to (right, bottom) of the window's pixels at ptr (R, G,
  // B, A bytes, width x height) into its canvas, read where they lie in the
  // program's memory: a fresh view each time, as the memory may have grown.
  function blit(role, ptr, width, height, left, top, right, bottom) {
    var w = shown[role];
    if (!w) return;
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4), width, height);
    w.ctx.putImageData(image, 0, 0, left, top, right - left, bottom - top);
    if (isGraphics(role) && framesShown > 0 && !firstFrameTold) {
      firstFrameTold = true;
      TovikWeb.tell('firstFrame');
    }
  }

  // Called by the backend for every frame the program presents, with its hash when
  // the page asked for hashes (TovikWeb.hashFrames), else null.
  function frameShown(hash) {
    framesShown++;
    TovikWeb.tell('frameShown', hash);
  }

  // Library pixels stay whole: each is N x N screen pixels, N the screen's density
  // rounded to a whole number.
  function fitToScreen() {
    var ratio = window.devicePixelRatio || 1;
    var n = Math.max(1, Math.round(ratio));
    shown.forEach(function (w) {
      if (!w) return;
      w.canvas.style.width = (w.canvas.width * n / ratio) + 'px';
      w.canvas.style.height = (w.canvas.height * n / ratio) + 'px';
    });
  }

  function screenSize() {
    return [window.screen.width | 0, window.screen.height | 0];
  }

  // ---- Input ----------------------------------------------------------------------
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

  // The browser keeps no key the program takes: the letters of the menu's Control
  // shortcuts and every key that types.
  function onKeyDown(e) {
    if (e.isComposing || TovikWeb.turns.hasEnded()) return;
    if (TovikWeb.menus.takeKey(e)) return;
    var vk = e.keyCode | 0, byte = typedByte(e);
    if (vk === 0 && byte < 0) return;
    var plainKey = !e.ctrlKey && !e.altKey && !e.metaKey;
    var command = e.ctrlKey && !e.altKey && !e.metaKey && vk >= 65 && vk <= 90 &&
                  TovikWeb.menus.controlKeys().indexOf(String.fromCharCode(vk)) >= 0;
    if (command || (plainKey && byte >= 0)) e.preventDefault();
    toGraphics(TovikWeb.facts.messages.keyDown, vk, byte);
  }

  function onKeyUp(e) {
    var vk = e.keyCode | 0;
    if (vk && TovikWeb.facts) toGraphics(TovikWeb.facts.messages.keyUp, vk, 0);
  }

  function onCanvasDown(e) {
    if (e.button !== 0) return;
    e.preventDefault();
    if (TovikWeb.menus.close()) return;  // a click outside an open menu only closes it
    var canvas = e.currentTarget, r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    var x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    var y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    x = Math.min(Math.max(x, 0), canvas.width - 1);
    y = Math.min(Math.max(y, 0), canvas.height - 1);
    toGraphics(TovikWeb.facts.messages.buttonDown, x, y);
  }

  // Called once the page's elements are there (page_start.js).
  function wire() {
    var canvas = byId('tovik-canvas');
    if (canvas) canvas.addEventListener('mousedown', onCanvasDown);
    document.addEventListener('keydown', function (e) { if (TovikWeb.facts) onKeyDown(e); });
    document.addEventListener('keyup', onKeyUp);
    document.addEventListener('mousedown', function () { TovikWeb.menus.close(); });
    window.addEventListener('resize', fitToScreen);
    // Leaving the page closes the program's window, and the program runs to its end
    // before the page goes (a recording writes its last events).
    window.addEventListener('pagehide', function () {
      if (TovikWeb.facts) toGraphics(TovikWeb.facts.messages.close, 0, 0);
      TovikWeb.script.keep();
    });
  }

  return {
    create: create,
    show: show,
    destroy: destroy,
    blit: blit,
    frameShown: frameShown,
    screenSize: screenSize,
    wire: wire
  };
})();
