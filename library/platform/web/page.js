// The page side of the browser backend (web_backend.cpp): plain DOM, no framework.
// Emscripten puts these files before the program's own code (--pre-js, in the order
// cmake/tovikWeb.cmake lists them), so they reach the module's FS, HEAPU8 and HEAP32:
//
//   page.js            the namespace, the facts from C++, the status line
//   page_turns.js      the turn protocol: input queued, the program suspended and woken
//   page_windows.js    the canvas and the log panel, the mouse and the keys
//   page_menus.js      the menu bar
//   page_script.js     the script file kept across visits, saved and loaded
//   page_atlas.js      the glyph atlases, fetched at their first use
//   page_test_hook.js  window.tovik, for a test that asks for it (?test=1)
//   page_start.js      the program's start and the page's events, linked last
//
// Each file adds one part to TovikWeb; the parts call each other only once the
// page runs, so none depends on the order but for this file, which comes first.
var TovikWeb = (function () {
  'use strict';

  var listeners = [];

  return {
    // What C++ tells the page before the program starts (page_start.js): the
    // backend's roles, messages and menu flags (web_backend.cpp), the library's
    // script file and the commands its hints point to (library/web/page_facts.cpp).
    facts: null,

    // Whether the backend hashes every frame it presents (the test hook decides).
    hashFrames: false,

    byId: function (id) { return document.getElementById(id); },

    // One line of news under the program's windows.
    say: function (text) {
      var status = document.getElementById('tovik-status');
      if (status) status.textContent = text;
    },

    // Who hears what happens in the page: objects with any of firstFrame(),
    // frameShown(hash), idle() and exited(status). The test hook listens.
    listen: function (listener) { listeners.push(listener); },
    tell: function (event, value) {
      listeners.forEach(function (l) { if (l[event]) l[event](value); });
    }
  };
})();
