// The program's script file (its name: facts.scriptFile), kept in the browser from
// one visit to the next: it is put back into the program's file system before the
// program starts, and copied into the browser's storage whenever it changed, before
// every turn of the browser. "Save script" downloads it; "Load script" or a file
// dropped on the page replaces it.
TovikWeb.script = (function () {
  'use strict';

  var byId = TovikWeb.byId, say = TovikWeb.say;
  var pageName = (location.pathname.split('/').pop() || 'index').replace(/\.html?$/, '') || 'index';
  var name = null;        // in the program's current directory; null until the program starts
  var storageKey = null;
  var keptStamp = null;   // the file as last kept (size and time), or null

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

  // Called before main: the kept file back into the program's file system, and the
  // file's name into the page's words.
  function restore() {
    name = TovikWeb.facts.scriptFile;
    storageKey = 'tovik/' + pageName + '/' + name;
    var saved = null;
    try { saved = localStorage.getItem(storageKey); } catch (e) { saved = null; }
    if (saved !== null) FS.writeFile(name, fromBinaryString(saved));
    keptStamp = stamp();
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
    try {
      if (now === null) localStorage.removeItem(storageKey);
      else localStorage.setItem(storageKey, toBinaryString(FS.readFile(name)));
      keptStamp = now;
    } catch (e) {
      keptStamp = now;
      say(name + ' could not be kept for your next visit (' + e.name + '): save it with "Save script".');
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
  // has open on the old one keeps reading or writing that one.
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
