// The glyph atlases (web_atlas.cpp): fetched from the page's directory when the
// program first draws a face at an em, and waited for, since text is drawn inside
// window procedures, which never suspend: a synchronous request, whose binary
// answer comes as text of one byte a character.
TovikWeb.atlas = (function () {
  'use strict';

  var fetched = null;

  // A text drawn without its atlas shows nothing: the status line says which file
  // the page could not fetch, and where the atlases come from.
  function missing(name, why) {
    TovikWeb.say('The glyph atlas ' + name + ' could not be fetched (' + why + '): text of that size ' +
                 'is not drawn. Serve the atlases from the page\'s directory (tovik-atlas DIR renders them).');
    return -1;
  }

  // The atlas's size in bytes, or -1 when there is none; atlasTake then copies it.
  function fetch(mono, em) {
    fetched = null;
    var name = (mono ? 'mono-' : 'sans-') + em + '.atlas';
    var request = new XMLHttpRequest();
    try {
      request.open('GET', name, false);
      request.overrideMimeType('text/plain; charset=x-user-defined');
      request.send(null);
    } catch (e) {
      return missing(name, String(e.message || e));
    }
    if (request.status !== 200) return missing(name, 'HTTP ' + request.status);
    fetched = request.responseText;
    return fetched.length;
  }

  function take(ptr) {
    var text = fetched || '';
    for (var i = 0; i < text.length; ++i) HEAPU8[ptr + i] = text.charCodeAt(i) & 255;
    fetched = null;
  }

  return { fetch: fetch, take: take };
})();
