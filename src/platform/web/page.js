// The page's side of the browser build, run before the program starts: the data folder kept
// in IndexedDB, files handed to the player, the program's output, and window.somersault,
// the hooks a test (or a curious player at the console) drives the game with.

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The data folder lives in memory; IDBFS copies it to and from the page's IndexedDB.
  ENV.XDG_DATA_HOME = "/persistent";
  FS.mkdir("/persistent");
  FS.mount(IDBFS, {}, "/persistent");
  addRunDependency("persistent");
  FS.syncfs(true, function (error) {
    if (error) Module.printErr("the saved progress could not be read: " + error);
    removeRunDependency("persistent");
  });
});

(function () {
  var out = [], err = [];
  var saving = false, saveAgain = false, savedWaiters = [];
  var frames = [], firstFrameAt = null;
  var state = "loading", exitCode = null, runMs = null;

  Module.print = function (line) {
    out.push(line);
    console.log(line);
  };
  Module.printErr = function (line) {
    err.push(line);
    console.warn(line);
  };

  function settleSaved() {
    if (saving) return;
    var waiters = savedWaiters;
    savedWaiters = [];
    waiters.forEach(function (resolve) { resolve(); });
  }

  // One copy at a time; writes that arrive meanwhile go in one more copy after it.
  Module.persistFiles = function () {
    if (saving) {
      saveAgain = true;
      return;
    }
    saving = true;
    FS.syncfs(false, function (error) {
      saving = false;
      if (error) Module.printErr("the progress could not be saved: " + error);
      if (saveAgain) {
        saveAgain = false;
        Module.persistFiles();
      } else {
        settleSaved();
      }
    });
  };

  var offered = [];
  Module.offerFile = function (path, name) {
    var data = FS.readFile(path);
    var url = URL.createObjectURL(new Blob([data], { type: /\.png$/i.test(name) ? "image/png" : "application/octet-stream" }));
    var link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    offered.push({ name: name, bytes: data.length });
    // The player's copy is the download; the page keeps none.
    FS.unlink(path);
    Module.persistFiles();
  };

  Module.frameDone = function (start, end) {
    if (firstFrameAt === null) firstFrameAt = end;
    frames.push(end - start);
    if (frames.length > 6000) frames.splice(0, 3000);
  };

  Module.onGameExit = function (code) {
    state = "exited";
    exitCode = code;
    if (Module.onGameEnded) Module.onGameEnded(code, err.slice());
  };

  function percentile(sorted, p) {
    if (!sorted.length) return null;
    return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  }

  window.somersault = {
    // "loading", "running", "exited" (see exitCode) or "failed" (see errors()).
    state: function () { return state; },
    exitCode: function () { return exitCode; },
    // The same JSON as --report, of the run as it is now.
    report: function () {
      if (state !== "running" && state !== "exited") return null;
      return JSON.parse(Module.ccall("somersault_report", "string", [], []));
    },
    // What the program printed: round lines and reports on standard output, messages on errors.
    lines: function () { return out.slice(); },
    errors: function () { return err.slice(); },
    // Test hooks: stop the page's frames, run fixed frames by hand (each 1/60 s, drawn), go on.
    pause: function () { Module.ccall("somersault_pause", null, [], []); },
    resume: function () { Module.ccall("somersault_resume", null, [], []); },
    step: function (n) { return Module.ccall("somersault_step", "number", ["number"], [n || 1]); },
    // Milliseconds from the page's start to the end of the first drawn frame, and the work per frame.
    firstFrameMs: function () { return firstFrameAt; },
    // Milliseconds the program's main call took (a headless run: all of it).
    runMs: function () { return runMs; },
    frameStats: function () {
      var sorted = frames.slice().sort(function (a, b) { return a - b; });
      return { frames: sorted.length, medianMs: percentile(sorted, 0.5), p95Ms: percentile(sorted, 0.95) };
    },
    // Resolves once every change so far is in IndexedDB.
    saved: function () {
      return new Promise(function (resolve) {
        savedWaiters.push(resolve);
        settleSaved();
      });
    },
    downloads: function () { return offered.slice(); },
  };

  // The page's address picks what a command line would: ?script=demo/place-0.txt&round=0.
  // Only these keys count; anything else in the address (a campaign tag) is left alone.
  function argumentsFromAddress(search) {
    var params = new URLSearchParams(search);
    var args = [];
    var valued = ["script", "round", "lang", "frames", "seconds", "bot", "seed", "scene"];
    var flags = ["headless", "report"];
    valued.forEach(function (key) {
      if (!params.has(key)) return;
      var value = params.get(key);
      // Timelines and scenes are named inside the game's assets.
      if (key === "script" && value.charAt(0) !== "/") value = "/assets/" + value;
      args.push("--" + key, value);
    });
    flags.forEach(function (key) {
      if (params.has(key) && params.get(key) !== "0") args.push("--" + key);
    });
    return { args: args, paused: params.has("paused") && params.get("paused") !== "0" };
  }

  Module.onAbort = function (what) {
    state = "failed";
    err.push("the game stopped: " + what);
    if (Module.onGameEnded) Module.onGameEnded(null, err.slice());
  };

  Module.onRuntimeInitialized = function () {
    var start = argumentsFromAddress(window.location.search);
    Module.startPaused = start.paused;
    state = "running";
    var code;
    try {
      var began = performance.now();
      code = Module.callMain(start.args);
      runMs = performance.now() - began;
    } catch (e) {
      state = "failed";
      err.push("the game stopped: " + e);
      if (Module.onGameEnded) Module.onGameEnded(null, err.slice());
      return;
    }
    // A window run goes on in the page's frames; anything else has finished already.
    if (code !== -1 && state === "running") Module.onGameExit(code);
  };

  // The last changes are copied out before the page goes away, where the browser allows it.
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden" && state === "running") Module.persistFiles();
  });
})();
