// The test hook window.tovik, for the tests of tests/web, installed only when the
// page's URL asks for it with test=1; with hashes=1 as well, the backend hashes
// every frame it presents as tovik-replay --hashes does, and the hook keeps them.
//
//   ready         a promise: the first frame is on the canvas
//   exited        a promise of main's status
//   framesShown   frames presented so far
//   frameHashes   their hashes (with hashes=1)
//   idle()        a promise: the program waits with nothing queued
//   readScript()  the script file's bytes, or null; writeScript(bytes) replaces it
//   hashPixels(rgba)  the hash of an RGBA picture of the drawing area's size, as the
//                 backend hashes a frame it presents
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  if (params.get('test') !== '1') return;
  TovikWeb.hashFrames = params.get('hashes') === '1';

  var readyResolve, exitedResolve;
  var idleWaiters = [];
  var hook = {
    ready: new Promise(function (resolve) { readyResolve = resolve; }),
    exited: new Promise(function (resolve) { exitedResolve = resolve; }),
    framesShown: 0,
    frameHashes: [],
    readScript: function () { return TovikWeb.script.read(); },
    writeScript: function (bytes) { TovikWeb.script.write(bytes); },
    hashPixels: function (rgba) {
      var count = rgba.length / 4;
      var at = Module['_tovik_web_test_pixels'](count);
      var heap = new Uint32Array(wasmMemory.buffer, at, count);  // after the call: memory may grow
      for (var i = 0; i < count; ++i)
        heap[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
      return UTF8ToString(Module['_tovik_web_test_hash'](at, count));
    },
    idle: function () {
      if (TovikWeb.turns.isIdle()) return Promise.resolve();
      return new Promise(function (resolve) { idleWaiters.push(resolve); });
    }
  };

  TovikWeb.listen({
    firstFrame: function () { readyResolve(); },
    frameShown: function (hash) {
      hook.framesShown++;
      if (hash !== null) hook.frameHashes.push(hash);
    },
    idle: function () {
      var waiting = idleWaiters;
      idleWaiters = [];
      waiting.forEach(function (resolve) { resolve(); });
    },
    exited: function (status) { exitedResolve(status); }
  });
  window.tovik = hook;
})();
