// Figures of the browser build, in headless Chromium on this machine:
//   node bench/web/measure.mjs [--frames N]
// the download size (raw and gzip), the time to the first drawn frame, the frame time of a
// round played by touch in real time, and the frames per second of a headless run of the
// same timeline against the desktop build's (the ratio web / native).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

import { launch, serve } from "../../tests/web/browser.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = path.join(repo, "build-web");
const binary = path.join(repo, "build/somersault");
const frames = Number(process.argv[process.argv.indexOf("--frames") + 1]) || 3000;
const timeline = "demo/place-0.txt";

let raw = 0, gzip = 0;
for (const name of ["somersault.wasm", "somersault.js", "somersault.data", "index.html"]) {
  const bytes = fs.readFileSync(path.join(webDir, name));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzip += packed;
  console.log(`${name.padEnd(16)} ${(bytes.length / 1e6).toFixed(2)} MB raw, ${(packed / 1e6).toFixed(2)} MB gzip`);
}
console.log(`${"download".padEnd(16)} ${(raw / 1e6).toFixed(2)} MB raw, ${(gzip / 1e6).toFixed(2)} MB gzip`);

const server = await serve(webDir);
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < 3; ++i) {
    const page = await browser.newPage();
    await page.goto(server.url);
    firsts.push(await page.waitFor("window.somersault && somersault.firstFrameMs()"));
    await page.send("Page.close").catch(() => {});
  }
  console.log(`first drawn frame: ${firsts.map((ms) => ms.toFixed(0)).join(", ")} ms after navigation`);

  // A round in real time: the timeline's presses as touches at their times.
  const page = await browser.newPage();
  await page.goto(server.url + "?round=0");
  await page.waitFor("window.somersault && somersault.firstFrameMs()");
  const centre = [270, 480];
  const start = Date.now();
  const steps = fs.readFileSync(path.join(repo, "assets", timeline), "utf8").split("\n")
    .map((l) => l.replace(/#.*/, "").trim().split(/\s+/)).filter((w) => w[0] === "at");
  for (const [, at, kind] of steps) {
    await new Promise((r) => setTimeout(r, Math.max(0, Number(at) * 1000 - (Date.now() - start))));
    await page.touch(kind === "down" ? "touchStart" : "touchEnd", ...centre);
  }
  const before = await page.evaluate("somersault.report().frames");
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, 3000));
  const shown = (await page.evaluate("somersault.report().frames")) - before;
  const stats = await page.evaluate("somersault.frameStats()");
  console.log(`round in real time: work per frame median ${stats.medianMs.toFixed(2)} ms, p95 ${stats.p95Ms.toFixed(2)} ms` +
    ` over ${stats.frames} frames; ${(shown / ((Date.now() - t0) / 1000)).toFixed(1)} frames shown a second`);

  // Headless, as fast as it goes: the same timeline for 1 and for `frames` frames, web and
  // native; the difference is the loop alone (start-up and the scene load cancel out).
  const webRun = async (n) => {
    const headless = await browser.newPage();
    await headless.goto(server.url + `?headless&round=0&script=${timeline}&frames=${n}`);
    const ms = await headless.waitFor("window.somersault && somersault.runMs()", 600000);
    await headless.send("Page.close").catch(() => {});
    return ms;
  };
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "somersault-bench-"));
  const nativeRun = (n) => {
    const t = process.hrtime.bigint();
    execFileSync(binary, ["--headless", "--data", data, "--round", "0", "--script", path.join(repo, "assets", timeline),
      "--frames", String(n)], { stdio: "ignore" });
    return Number(process.hrtime.bigint() - t) / 1e6;
  };
  const best = async (run, n) => { let m = Infinity; for (let i = 0; i < 3; ++i) m = Math.min(m, await run(n)); return m; };
  const web1 = await best(webRun, 1), webN = await best(webRun, frames);
  const native1 = await best(nativeRun, 1), nativeN = await best(nativeRun, frames);
  fs.rmSync(data, { recursive: true, force: true });
  const webFps = (frames - 1) / ((webN - web1) / 1000), nativeFps = (frames - 1) / ((nativeN - native1) / 1000);
  console.log(`headless start-up and first frame: web ${web1.toFixed(0)} ms, native ${native1.toFixed(0)} ms (whole process)`);
  console.log(`headless loop, ${frames} frames: web ${webFps.toFixed(0)} fps (${(1000 / webFps * 1000).toFixed(0)} us a frame), ` +
    `native ${nativeFps.toFixed(0)} fps (${(1000 / nativeFps * 1000).toFixed(0)} us): web/native ${(webFps / nativeFps).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
