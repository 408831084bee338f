// The page around the game: the loading bar, the message when the browser cannot run it, the address's
// options passed to the game (seed, hero, lang, level, inputs, after-ticks, bench-frames, profile, mute, server,
// offline), and a test hook.
(function () {
  'use strict';
  var cover = document.getElementById('cover');
  var fill = document.getElementById('fill');
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');

  function fail(message) {
    cover.classList.add('failed');
    cover.style.display = 'flex';
    status.textContent = message;
    window.cryptwakeFailed = message;
  }

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  // Options by name; texts (a level, an input script) are written to files the game reads.
  var params = new URLSearchParams(window.location.search);
  var args = [];
  var files = {};
  ['seed', 'hero', 'lang', 'after-ticks', 'bench-frames', 'profile'].forEach(function (name) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  });
  if (params.has('mute')) args.push('--mute');
  // The game server: ?server=URL or ?offline in the address, else the one the page is configured with
  // (its cryptwake-server meta tag, read against the page's own address); with none the game plays offline.
  if (params.has('server')) args.push('--server', params.get('server'));
  if (params.has('offline')) args.push('--offline');
  var configured = document.querySelector('meta[name="cryptwake-server"]');
  if (!params.has('server') && !params.has('offline') && configured && configured.content) {
    args.push('--server', new URL(configured.content, window.location.href).href.replace(/\/+$/, ''));
  }
  ['level', 'inputs'].forEach(function (name) {
    if (!params.has(name)) return;
    files['/page/' + name] = params.get(name);
    args.push('--' + name, '/page/' + name);
  });

  var loaded = 0;
  var Module = {
    canvas: canvas,
    arguments: args,
    preRun: [function () {
      // The run journal lives in the browser's IndexedDB; it is read back before the game starts.
      FS.mkdir('/profile');
      FS.mount(IDBFS, {}, '/profile');
      Module.addRunDependency('profile');
      FS.syncfs(true, function (error) {
        if (error) console.warn('cryptwake: the stored run journal could not be read: ' + error);
        Module.removeRunDependency('profile');
      });
      FS.mkdir('/page');
      Object.keys(files).forEach(function (path) { FS.writeFile(path, files[path]); });
    }],
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        loaded = Math.max(loaded, parseFloat(m[1]) / Math.max(parseFloat(m[2]), 1));
        fill.style.width = Math.round(loaded * 90) + '%';
        status.textContent = 'Loading… ' + Math.round(loaded * 100) + '%';
      } else if (text) {
        fill.style.width = Math.max(Math.round(loaded * 90), 92) + '%';
        status.textContent = 'Starting…';
      }
    },
    cwFirstFrame: function () {
      fill.style.width = '100%';
      cover.style.display = 'none';
      canvas.focus();
      window.cryptwakeFirstFrameMs = performance.now();
    },
    cwFailed: fail,
    cwQuit: function () {
      cover.classList.add('closed');
      cover.style.display = 'flex';
      status.textContent = 'Cryptwake has closed; your progress is saved. Reload the page to play again.';
      window.cryptwakeQuit = true;
    },
    onRuntimeInitialized: function () { Module.cwReady = true; },
    onAbort: function (what) { fail('The game stopped: ' + what); },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); }
  };
  window.Module = Module;

  // The test hook: what the game shows, and where a board cell is on the page.
  window.cryptwake = {
    state: function () {
      return Module.cwReady ? JSON.parse(Module.UTF8ToString(Module._CryptwakeTestState())) : null;
    },
    buttonRect: function (name) {
      if (!Module.cwReady) return null;
      var text = Module.ccall('CryptwakeButtonRect', 'number', ['string'], [name]);
      return JSON.parse(Module.UTF8ToString(text));
    },
    cellPoint: function (row, column) {
      return Module.cwReady ? JSON.parse(Module.UTF8ToString(Module._CryptwakeCellPoint(row, column))) : null;
    }
  };

  if (!hasWebGL2()) {
    fail('This browser cannot show the game: it needs WebGL 2. Try a current Chrome, Firefox or Safari, ' +
         'or turn on hardware acceleration in the browser\'s settings.');
    return;
  }
  var script = document.createElement('script');
  script.src = 'cryptwake.js';
  script.async = true;
  script.onerror = function () { fail('The game could not be loaded. Check the connection and reload the page.'); };
  document.body.appendChild(script);
})();
