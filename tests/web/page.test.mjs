// The browser build in headless Chromium, served on the loopback address: the page draws
// the menu as the desktop build does, a round played through synthetic touches ends as the
// headless run of the same timeline does, progress survives a reload, and bad input is
// reported on the page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { findChromium, launch, serve } from "./browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.SOMERSAULT_WEB_DIR || path.join(repo, "build-web");
const binary = process.env.SOMERSAULT_BINARY || path.join(repo, "build/somersault");
const missing = !fs.existsSync(path.join(webDir, "index.html")) ? `no browser build in ${webDir} (scripts/web)`
  : !findChromium() ? "no Chromium on PATH" : false;

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), "somersault-web-test-"));
}

// The round lines a native headless run of `script` prints at `place`.
function nativeRounds(script, place) {
  const data = tempDir();
  try {
    const out = execFileSync(binary, ["--headless", "--data", data, "--round", String(place), "--script", script],
      { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    return out.split("\n").filter((l) => l.startsWith("{")).map((l) => JSON.parse(l)).filter((r) => r.event === "round");
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

// Presses and releases of a timeline ("at T down|up"), as frame numbers of a 1/60 s run:
// the headless runner hands an input to the first frame whose clock has reached its time.
function timelineFrames(file) {
  const events = [];
  for (const raw of fs.readFileSync(file, "utf8").split("\n")) {
    const words = raw.replace(/#.*/, "").trim().split(/\s+/);
    if (words[0] !== "at") continue;
    const at = Number(words[1]);
    if (words[2] === "down" || words[2] === "up") events.push({ kind: words[2], frame: Math.ceil(at * 60 - 1e-6) });
  }
  return events;
}

// Mean colours of a grid of cells over a PNG (base64), decoded by the page itself.
function cellColours(page, base64, columns, rows) {
  return page.evaluate(`(async () => {
    const image = new Image();
    image.src = "data:image/png;base64,${base64}";
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = ${columns};
    canvas.height = ${rows};
    const context = canvas.getContext("2d");
    context.imageSmoothingQuality = "high";
    context.drawImage(image, 0, 0, ${columns}, ${rows});
    return Array.from(context.getImageData(0, 0, ${columns}, ${rows}).data);
  })()`);
}

async function openGame(browser, server, query, viewport) {
  const page = await browser.newPage(viewport);
  await page.goto(server.url + (query ? "?" + query : ""));
  await page.waitFor(`window.somersault && somersault.state() !== "loading" && (somersault.state() !== "running" || somersault.report())`);
  return page;
}

describe("the game in a browser", { skip: missing }, () => {
  let server, browser;
  before(async () => {
    server = await serve(webDir);
    browser = await launch({ lang: "en-US" });
  });
  // Each case's pages close after it: a game left running holds its store open and takes CPU.
  afterEach(async () => {
    const { targetInfos } = await browser.send("Target.getTargets");
    for (const t of targetInfos) if (t.type === "page") await browser.send("Target.closeTarget", { targetId: t.targetId }).catch(() => {});
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test("the page draws the menu as the desktop build does", async () => {
    const page = await openGame(browser, server, "paused=1");
    const frames = 40;
    assert.equal(await page.evaluate(`somersault.step(${frames})`), frames);
    const report = await page.evaluate("somersault.report()");
    assert.ok(report.panels.some((p) => /Menu/.test(p)), `menu not shown: ${JSON.stringify(report.panels)}`);
    const web = await page.screenshot();

    // The desktop build's picture of the same frame, from its screenshot key.
    const data = tempDir();
    try {
      const script = path.join(data, "shot.txt");
      // A window plays in real time: the key comes at about the same moment of the menu.
      fs.writeFileSync(script, `at ${frames / 60} key space\n`);
      execFileSync(binary, ["--data", data, "--lang", "en", "--seconds", String(frames / 60 + 0.5), "--script", script],
        { env: { ...process.env, SDL_VIDEODRIVER: "offscreen", LIBGL_ALWAYS_SOFTWARE: "1" }, stdio: "ignore" });
      const shots = fs.readdirSync(path.join(data, "screenshots"));
      assert.equal(shots.length, 1, "the desktop build took no screenshot");
      const native = fs.readFileSync(path.join(data, "screenshots", shots[0])).toString("base64");

      const columns = 9, rows = 16;
      const a = await cellColours(page, web, columns, rows), b = await cellColours(page, native, columns, rows);
      let far = 0, worst = 0;
      for (let i = 0; i < a.length; i += 4) {
        const d = Math.max(...[0, 1, 2].map((c) => Math.abs(a[i + c] - b[i + c])));
        worst = Math.max(worst, d);
        if (d > 24) ++far;
      }
      // Loosely: the same picture, give or take the idle sway and antialiasing.
      assert.ok(far <= (columns * rows) / 20, `${far} of ${columns * rows} cells differ by more than 24 (worst ${worst})`);
    } finally {
      fs.rmSync(data, { recursive: true, force: true });
    }
  });

  test("a round played by touch ends as the headless run of the same timeline, and its best survives a reload", async () => {
    const timeline = path.join(repo, "assets/demo/place-0.txt");
    const [expected] = nativeRounds(timeline, 0);
    assert.ok(expected, "the headless run ended no round");

    const page = await openGame(browser, server, "round=0&paused=1");
    const centre = await page.evaluate(`(() => { const r = Module.canvas.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    let frame = 0;
    for (const { kind, frame: due } of timelineFrames(timeline)) {
      // The touch waits in the page's event queue and reaches the game in frame `due`.
      await page.evaluate(`somersault.step(${due - 1 - frame})`);
      frame = due - 1;
      await page.touch(kind === "down" ? "touchStart" : "touchEnd", centre[0], centre[1]);
    }
    const roundLine = () => page.evaluate(`somersault.lines().map((l) => { try { return JSON.parse(l); } catch { return null; } })
      .filter((r) => r && r.event === "round")`);
    for (let i = 0; i < 600 && (await roundLine()).length === 0; ++i) await page.evaluate("somersault.step(10)");
    const rounds = await roundLine();
    assert.equal(rounds.length, 1, "the page ended no round");
    assert.deepEqual(rounds[0], expected);

    const best = (await page.evaluate("somersault.report()")).bestFlipCount;
    assert.equal(best, expected.best);
    assert.ok(best > 0);
    await page.evaluate("somersault.saved()");
    await page.goto(server.url);
    await page.waitFor(`window.somersault && somersault.report()`);
    assert.equal((await page.evaluate("somersault.report()")).bestFlipCount, best, "the best flips were lost on reload");
  });

  test("a timeline named in the address plays in the page, whose report is the headless run's", async () => {
    const frames = 300;
    const data = tempDir();
    let expected;
    try {
      const out = execFileSync(binary, ["--headless", "--data", data, "--round", "0", "--frames", String(frames), "--report",
        "--script", path.join(repo, "assets/demo/place-0.txt")], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
      expected = JSON.parse(out.trim().split("\n").pop());
    } finally {
      fs.rmSync(data, { recursive: true, force: true });
    }
    // A store as fresh as the headless run's: earlier cases saved rounds for this address.
    const page = await browser.newPage();
    await page.goto(server.url + "no-game-here");
    await page.evaluate(`indexedDB.databases().then((all) => Promise.all(all.map((d) => new Promise((done) => {
      const r = indexedDB.deleteDatabase(d.name); r.onsuccess = r.onerror = r.onblocked = done; }))))`);
    await page.goto(server.url + "?round=0&script=demo/place-0.txt&paused=1");
    await page.waitFor("window.somersault && somersault.report()");
    assert.equal(await page.evaluate(`somersault.step(${frames})`), frames);
    assert.deepEqual(await page.evaluate("somersault.report()"), expected);
  });

  test("the canvas fills a portrait screen at the device's pixel ratio, and a landscape one gets a portrait column", async () => {
    for (const { viewport, css, buffer } of [
      { viewport: { width: 540, height: 960, pixelRatio: 1 }, css: [540, 960], buffer: [540, 960] },
      { viewport: { width: 360, height: 740, pixelRatio: 3 }, css: [360, 740], buffer: [1080, 2220] },
      { viewport: { width: 1280, height: 720, pixelRatio: 1, mobile: false }, css: [405, 720], buffer: [405, 720] },
    ]) {
      const page = await openGame(browser, server, "paused=1", viewport);
      await page.evaluate("somersault.step(2)");
      const seen = await page.evaluate(`(() => { const c = Module.canvas, r = c.getBoundingClientRect();
        return { css: [Math.round(r.width), Math.round(r.height)], buffer: [c.width, c.height], left: Math.round(r.left) }; })()`);
      const label = JSON.stringify(viewport);
      assert.deepEqual(seen.css, css, label);
      assert.deepEqual(seen.buffer, buffer, label);
      assert.equal(seen.left, Math.round((viewport.width - css[0]) / 2), `${label}: the column is centred`);
      await page.send("Page.close").catch(() => {});
    }
  });

  test("the space key downloads a screenshot as a PNG and the page keeps no copy", async () => {
    const downloads = tempDir();
    try {
      await browser.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
      const page = await openGame(browser, server, "paused=1");
      await page.evaluate("somersault.step(30)");
      await page.pressKey(" ", "Space", 32);
      await page.evaluate("somersault.step(3)");
      const offered = await page.evaluate("somersault.downloads()");
      assert.equal(offered.length, 1, "one press, one picture");
      assert.match(offered[0].name, /^screenshot.*\.png$/);
      // The browser writes the file under a temporary name and renames it when it is complete.
      const complete = () => fs.readdirSync(downloads).filter((n) => n.endsWith(".png"));
      for (let i = 0; i < 1200 && complete().length === 0; ++i) await new Promise((r) => setTimeout(r, 50));
      const files = complete();
      assert.equal(files.length, 1);
      const png = fs.readFileSync(path.join(downloads, files[0]));
      assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47], "not a PNG");
      assert.equal(png.length, offered[0].bytes);
      const kept = await page.evaluate(`(() => { try { return FS.readdir("/persistent/somersault/screenshots").filter((n) => n.endsWith(".png")); }
        catch (e) { return []; } })()`);
      assert.deepEqual(kept, []);
    } finally {
      fs.rmSync(downloads, { recursive: true, force: true });
    }
  });

  test("the texts follow the browser's language", async () => {
    const russian = await launch({ lang: "ru-RU" });
    try {
      const page = await openGame(russian, server, "paused=1");
      await page.evaluate("somersault.step(40)");
      const labels = JSON.stringify((await page.evaluate("somersault.report()")).labels);
      assert.match(labels, /Играть/);
      assert.doesNotMatch(labels, /"Play"/);
    } finally {
      await russian.close();
    }
  });

  for (const { name, script, says } of [
    { name: "a timeline that does not exist", script: "demo/no-such-place.txt", says: /no-such-place/ },
    { name: "a file that is not a timeline", script: "scenes/main.json", says: /main\.json/ },
  ]) {
    test(`a ?script= naming ${name} is reported on the page`, async () => {
      const page = await openGame(browser, server, "script=" + encodeURIComponent(script));
      assert.equal(await page.evaluate("somersault.state()"), "exited");
      assert.equal(await page.evaluate("somersault.exitCode()"), 2);
      const shown = await page.evaluate(`(() => { const m = document.getElementById("message");
        return { hidden: m.hidden, error: m.classList.contains("error"), text: m.textContent }; })()`);
      assert.equal(shown.hidden, false);
      assert.equal(shown.error, true);
      assert.match(shown.text, says);
    });
  }
});
