// The menu bar of the graphics window, as page elements: the backend sends it whole
// whenever it changed (begin, a title and its items, end). Labels show their
// mnemonic ("&Record Script": R) underlined, items their check mark and their
// shortcut, Control and the item's control key; grayed items and separators cannot
// be chosen. Choosing an item posts Command with its id.
TovikWeb.menus = (function () {
  'use strict';

  var byId = TovikWeb.byId;
  var menus = [];      // {title, items: [{label, id, flags, controlKey}]}, labels parsed
  var building = null;
  var openMenu = -1;   // index into menus, or -1
  var activeItem = -1;

  function flags() { return TovikWeb.facts.menuFlags; }

  // "&Record Script": the label's text, its parts (the mnemonic underlined) and its
  // mnemonic letter, lower case ('' for none); "&&" is a plain "&".
  function parseLabel(raw) {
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
    return { parts: parts, plain: plain, mnemonic: mnemonic };
  }

  function begin() { building = []; }
  function title(text) { building.push({ title: parseLabel(text), items: [] }); }
  // controlKey: the character code of the item's control key, 0 for none.
  function item(label, id, itemFlags, controlKey) {
    if (!building.length) return;
    building[building.length - 1].items.push({
      label: parseLabel(label), id: id, flags: itemFlags,
      controlKey: controlKey ? String.fromCharCode(controlKey) : ''
    });
  }
  function end() {
    menus = building;
    building = null;
    render();
  }

  function shortcut(item) { return item.controlKey ? 'Ctrl+' + item.controlKey : ''; }

  function enabled(item) {
    return !(item.flags & (flags().separator | flags().grayed));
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

  function itemRow(menuIndex, item, i) {
    var row = document.createElement('div');
    if (item.flags & flags().separator) {
      row.className = 'tovik-separator';
      row.setAttribute('role', 'separator');
      return row;
    }
    var checked = (item.flags & flags().checked) !== 0;
    row.className = 'tovik-item' + (menuIndex === openMenu && i === activeItem ? ' active' : '');
    row.setAttribute('role', 'menuitemcheckbox');
    row.setAttribute('data-command', String(item.id));
    row.setAttribute('aria-checked', checked ? 'true' : 'false');
    if (item.flags & flags().grayed) row.setAttribute('aria-disabled', 'true');
    var check = document.createElement('span');
    check.className = 'tovik-check';
    check.textContent = checked ? '\u2713' : '';
    var text = document.createElement('span');
    text.className = 'tovik-label';
    labelInto(text, item.label);
    var keys = document.createElement('span');
    keys.className = 'tovik-keys';
    keys.textContent = shortcut(item);
    row.appendChild(check);
    row.appendChild(text);
    row.appendChild(keys);
    row.addEventListener('mousedown', function (e) { e.preventDefault(); e.stopPropagation(); });
    row.addEventListener('mouseenter', function () { setActive(i); });
    row.addEventListener('click', function (e) {
      e.stopPropagation();
      choose(menuIndex, i);
    });
    return row;
  }

  function render() {
    var bar = byId('tovik-menubar');
    if (!bar) return;
    bar.textContent = '';
    menus.forEach(function (menu, index) {
      var name = menu.title.plain.toLowerCase().replace(/[^a-z0-9]+/g, '-');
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
      labelInto(title, menu.title);
      title.addEventListener('mousedown', function (e) {
        e.preventDefault();
        e.stopPropagation();
        if (openMenu === index) close(); else showMenu(index, -1);
      });
      var popup = document.createElement('div');
      popup.id = 'tovik-' + name + '-menu';
      popup.className = 'tovik-popup';
      popup.setAttribute('role', 'menu');
      popup.hidden = index !== openMenu;
      menu.items.forEach(function (item, i) { popup.appendChild(itemRow(index, item, i)); });
      box.appendChild(title);
      box.appendChild(popup);
      bar.appendChild(box);
    });
    var note = byId('tovik-control-keys');
    if (note) note.textContent = controlKeysText();
  }

  function showMenu(index, active) {
    openMenu = index;
    activeItem = active;
    render();
  }

  // Closes the open menu; false when none was open.
  function close() {
    if (openMenu < 0) return false;
    openMenu = -1;
    activeItem = -1;
    render();
    return true;
  }

  function setActive(i) {
    if (openMenu < 0 || activeItem === i) return;
    activeItem = i;
    var rows = byId('tovik-menubar').querySelectorAll('.tovik-menu')[openMenu]
                                    .querySelectorAll('.tovik-popup > *');
    rows.forEach(function (row, r) {
      row.classList.toggle('active', r === i && row.classList.contains('tovik-item'));
    });
  }

  function choose(index, i) {
    var item = menus[index] && menus[index].items[i];
    if (!item || !enabled(item)) return;
    close();
    TovikWeb.turns.post(TovikWeb.facts.roles.graphics, TovikWeb.facts.messages.command, item.id, 0);
  }

  // Keys while a menu is open: up and down, Enter, Escape, the items' mnemonics.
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
      close();
    } else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey) {
      var letter = e.key.toLowerCase();
      for (var k = 0; k < items.length; ++k)
        if (enabled(items[k]) && items[k].label.mnemonic === letter) return choose(openMenu, k);
    }
  }

  // Takes a key that is the menus': any key while a menu is open, and Alt with a
  // title's mnemonic, which opens that menu. False for every other key.
  function takeKey(e) {
    if (openMenu >= 0) {
      e.preventDefault();
      menuKey(e);
      return true;
    }
    if (!e.altKey || e.ctrlKey || e.metaKey || !e.key || e.key.length !== 1) return false;
    var letter = e.key.toLowerCase();
    for (var m = 0; m < menus.length; ++m) {
      if (menus[m].title.mnemonic === letter) {
        e.preventDefault();
        showMenu(m, -1);
        return true;
      }
    }
    return false;
  }

  // The items' control keys ('A' to 'Z'), in the menus' order.
  function controlKeys() {
    var keys = [];
    menus.forEach(function (menu) {
      menu.items.forEach(function (item) { if (item.controlKey) keys.push(item.controlKey); });
    });
    return keys;
  }

  // "Ctrl+A, H and Q": the page's note on the keys it keeps from the browser.
  function controlKeysText() {
    var keys = controlKeys();
    if (keys.length < 2) return shortcut({ controlKey: keys[0] || '' });
    return 'Ctrl+' + keys.slice(0, -1).join(', ') + ' and ' + keys[keys.length - 1];
  }

  // How a hint names the item of a command: "Run, Record Script (Ctrl+R)".
  function describe(id) {
    for (var m = 0; m < menus.length; ++m) {
      var items = menus[m].items;
      for (var i = 0; i < items.length; ++i) {
        if (items[i].id !== id || !enabled(items[i])) continue;
        var keys = shortcut(items[i]);
        return menus[m].title.plain + ', ' + items[i].label.plain + (keys ? ' (' + keys + ')' : '');
      }
    }
    return 'the program\'s menu';
  }

  return {
    begin: begin,
    title: title,
    item: item,
    end: end,
    close: close,
    takeKey: takeKey,
    controlKeys: controlKeys,
    describe: describe
  };
})();
