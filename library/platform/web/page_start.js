// The page's start, linked last. The page's own events are wired at once; when the
// runtime is ready, the page asks C++ for the facts it shares with it, puts the
// kept script file back and runs the program's main, which suspends and resumes
// (Asyncify) until it returns.
(function () {
  'use strict';

  var say = TovikWeb.say;

  // The backend's numbers and the library's names (page.js, TovikWeb.facts).
  function askFacts() {
    var backend = JSON.parse(UTF8ToString(Module['_tovik_web_backend_facts']()));
    var library = JSON.parse(UTF8ToString(Module['_tovik_web_library_facts']()));
    return Object.assign({}, backend, library);
  }

  function start() {
    var result;
    try {
      TovikWeb.facts = askFacts();
      TovikWeb.script.restore();
      result = Module['ccall']('main', 'number', ['number', 'number'], [0, 0], { async: true });
    } catch (e) {
      say('The program stopped: ' + e);
      return;
    }
    Promise.resolve(result).then(function (status) {
      TovikWeb.turns.programEnded();
      Module['_tovik_web_program_ended']();
      TovikWeb.script.keep();
      say('The program has ended.');
      TovikWeb.tell('exited', status);
    }, function (e) {
      say('The program stopped: ' + e);
    });
  }

  function wire() {
    TovikWeb.windows.wire();
    TovikWeb.script.wire();
  }

  Module['onRuntimeInitialized'] = start;
  Module['onAbort'] = function (what) { say('The program stopped: ' + what); };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wire);
  else wire();
})();
