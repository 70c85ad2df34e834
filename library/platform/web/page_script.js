// The program's script file (its name: facts.scriptFile), kept in the browser from
// one visit to the next: it is put back into the program's file system before the
// program starts, and copied into the browser's storage whenever it changed, before
// every turn of the browser. "Save script" downloads it; "Load script" or a file
// dropped on the page replaces it: a new file in its place, which the program's
// next playback reads from its start (the library drops a stream left on the old
// one).
//
// A file the browser's storage cannot hold is not kept: the page says so in a line
// of its own, which no other news overwrites, until the file is kept again; the
// older file is dropped from the storage, and a mark left in its place says so
// again at the next visit.
TovikWeb.script = (function () {
  'use strict';

  var byId = TovikWeb.byId, say = TovikWeb.say;
  var pageName = (location.pathname.split('/').pop() || 'index').replace(/\.html?$/, '') || 'index';
  var name = null;        // in the program's current directory; null until the program starts
  var storageKey = null;
  var keptStamp = null;   // the file as last kept (size and time), or null
  var warning = null;     // the line that says the file is not kept, once shown

  function stamp() {
    try {
      var st = FS.stat(name);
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

  // The storage's mark that the file was not kept: "SIZE REASON", under its own key.
  function notKeptKey() { return storageKey + '#not-kept'; }

  // Shows (text) or removes (null) the line that says the file is not kept, under
  // the status line.
  function warn(text) {
    if (text === null) {
      if (warning) warning.remove();
      warning = null;
      return;
    }
    if (!warning) {
      warning = document.createElement('p');
      warning.id = 'tovik-script-warning';
      warning.setAttribute('role', 'alert');
      warning.style.margin = '0';
      warning.style.maxWidth = '601px';
      warning.style.color = '#a00000';
      var status = byId('tovik-status');
      if (status && status.parentNode) status.parentNode.insertBefore(warning, status.nextSibling);
      else document.body.appendChild(warning);
    }
    warning.textContent = text;
  }

  // Called before main: the kept file back into the program's file system, and the
  // file's name into the page's words.
  function restore() {
    name = TovikWeb.facts.scriptFile;
    storageKey = 'tovik/' + pageName + '/' + name;
    var saved = null, mark = null;
    try {
      saved = localStorage.getItem(storageKey);
      mark = localStorage.getItem(notKeptKey());
    } catch (e) {
      saved = null;
    }
    if (saved !== null) FS.writeFile(name, fromBinaryString(saved));
    keptStamp = stamp();
    if (mark !== null) {
      var space = mark.indexOf(' ');
      warn(name + ' (' + mark.slice(0, space) + ' bytes) could not be kept in this browser at ' +
           'your last visit (' + mark.slice(space + 1) + '), and is not here: load it again with ' +
           '"Load script".');
    }
    document.querySelectorAll('.tovik-script-name').forEach(function (e) { e.textContent = name; });
    var save = byId('tovik-save-script'), load = byId('tovik-load-script');
    if (save) save.title = 'Download ' + name;
    if (load) load.title = 'Use a file as ' + name + ' (or drop one on the page)';
  }

  // The file into the browser's storage, when it changed since it was last kept.
  function keep() {
    if (name === null) return;
    var now = stamp();
    if (now === keptStamp) return;
    var bytes = 0;
    try {
      if (now === null) {
        localStorage.removeItem(storageKey);
      } else {
        var text = toBinaryString(FS.readFile(name));
        bytes = text.length;
        localStorage.setItem(storageKey, text);
      }
      localStorage.removeItem(notKeptKey());
      keptStamp = now;
      warn(null);
    } catch (e) {
      // Tried again only once the file changes. The older file no longer stands
      // for this one: a reload must not bring it back without a word.
      keptStamp = now;
      try {
        localStorage.removeItem(storageKey);
        localStorage.setItem(notKeptKey(), bytes + ' ' + e.name);
      } catch (ignored) { /* the mark is all that is lost */ }
      warn(name + ' could not be kept in this browser for your next visit (' + e.name +
           '): save it with "Save script".');
    }
  }

  // The file's bytes, or null when there is none (or the program has not started).
  function read() {
    if (name === null) return null;
    try {
      return new Uint8Array(FS.readFile(name));
    } catch (e) {
      return null;
    }
  }

  // Replaces the file, as saving a new file over it would: a stream the program
  // has open on the old one keeps reading or writing that one, until a playback
  // starts, which reads the new one.
  function write(bytes) {
    if (name === null) throw new Error('the program has not started yet');
    bytes = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : new Uint8Array(bytes);
    try { FS.unlink(name); } catch (e) { /* there was none */ }
    FS.writeFile(name, bytes);
    keep();
  }

  function save() {
    var bytes = read();
    if (!bytes) {
      say('There is no ' + (name || 'script') + ' yet: record one with ' +
          TovikWeb.menus.describe(TovikWeb.facts.commands.record) + '.');
      return;
    }
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  function load(file) {
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      write(new Uint8Array(buffer));
      say('Loaded ' + file.name + ' as ' + name + ' (' + buffer.byteLength + ' bytes): play it with ' +
          TovikWeb.menus.describe(TovikWeb.facts.commands.playback) + '.');
    }).catch(function (e) {
      say(file.name + ' could not be loaded: ' + e.message + '.');
    });
  }

  // Called once the page's elements are there (page_start.js).
  function wire() {
    var saveButton = byId('tovik-save-script'), loadButton = byId('tovik-load-script');
    var input = byId('tovik-script-file');
    if (saveButton) saveButton.addEventListener('click', save);
    if (loadButton && input) loadButton.addEventListener('click', function () { input.click(); });
    if (input) input.addEventListener('change', function () {
      load(input.files[0]);
      input.value = '';
    });
    document.addEventListener('dragover', function (e) { e.preventDefault(); });
    document.addEventListener('drop', function (e) {
      e.preventDefault();
      if (e.dataTransfer && e.dataTransfer.files.length) load(e.dataTransfer.files[0]);
    });
  }

  return { restore: restore, keep: keep, read: read, write: write, wire: wire };
})();
