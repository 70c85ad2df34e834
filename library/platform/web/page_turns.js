// The turn protocol. The program runs until its wait blocks; then the backend
// hands the browser its turn (turnEnding, then sleep): the program is suspended
// (Asyncify) and the browser has the page until input or the wait's deadline wakes
// it again. A program that runs without waiting (a playback) asks for a turn of no
// time now and then (sleep with timeout 0), which a message to the page itself
// ends as soon as the browser has done its own work. Input is queued here and taken
// by the backend (takeInput) whenever the program runs.
TovikWeb.turns = (function () {
  'use strict';

  var input = [];        // [role, kind, a, b], oldest first
  var resume = null;     // wakes the suspended program
  var sleepTimer = null;
  var idleNow = false;   // suspended in its wait with nothing queued
  var ended = false;     // main has returned: input goes nowhere
  var turnChannel = new MessageChannel();
  var turnToken = null;

  // Queues a message for the window of role (facts.roles) and wakes the program.
  function post(role, kind, a, b) {
    if (ended) return;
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

  // Called by the backend before every turn of the browser: the page's own tasks
  // run, so that a statement the program wrote is kept before the page can go.
  function turnEnding(idle) {
    TovikWeb.script.keep();
    idleNow = idle && input.length === 0;
    if (idleNow) TovikWeb.tell('idle');
  }

  // Called by the backend: the oldest message into ptr's four int32, or 0 for none.
  function takeInput(ptr) {
    if (!input.length) return 0;
    var m = input.shift();
    for (var i = 0; i < 4; ++i) HEAP32[(ptr >> 2) + i] = m[i];
    return 1;
  }

  function programEnded() {
    ended = true;
    resume = null;
    idleNow = true;
  }

  return {
    post: post,
    sleep: sleep,
    turnEnding: turnEnding,
    takeInput: takeInput,
    programEnded: programEnded,
    hasEnded: function () { return ended; },
    isIdle: function () { return idleNow && input.length === 0; }
  };
})();
