// The page's figures in headless chromium: what a phone downloads (each file compressed as a server would
// send it), the time from navigation to the first frame drawn, and the frame work at 1280x720 in mid-run
// play (the bot playing, as the desktop's bench-window measures the window). ROUNDS loads each, printed as medians: the machine is shared.
// Usage: node bench-web.mjs BUILD_WEB_DIR SOURCE_DIR
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { gzipSync, brotliCompressSync } from 'node:zlib';
import { serve, launch, waitFor, levelAddress } from '../../tests/web/page.mjs';

const [root, source] = process.argv.slice(2);
const rounds = Number(process.env.ROUNDS || 3);
const frames = Number(process.env.FRAMES || 600);
const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};

let raw = 0, gzip = 0, brotli = 0;
for (const name of await readdir(root)) {
  const bytes = await readFile(join(root, name));
  raw += bytes.length;
  gzip += gzipSync(bytes, { level: 9 }).length;
  brotli += brotliCompressSync(bytes).length;
}
const mb = (n) => (n / 1024 / 1024).toFixed(2);
console.log(`transfer: ${mb(raw)} MB as files, ${mb(gzip)} MB gzip, ${mb(brotli)} MB brotli`);

const { server, url } = await serve(root);
const browser = await launch();
const firsts = [];
const medians = [];
const p95s = [];
try {
  for (let round = 0; round < rounds; ++round) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    await page.goto(`${url}?mute=1&seed=7`);
    await page.waitForFunction(() => window.cryptwakeFirstFrameMs !== undefined, { timeout: 60000 });
    firsts.push(await page.evaluate(() => window.cryptwakeFirstFrameMs));
    await page.close();

    const play = await browser.newPage();
    await play.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    // As the desktop's bench-window plays: the medium 8x8 level, the simple bot, one tick a frame.
    await play.goto(await levelAddress(url, source, { 'bench-frames': String(frames) }, false));
    await waitFor(play, (s) => s.ticks > 0, 60, 'the level');
    await play.waitForFunction(() => window.cryptwakeBench !== undefined, { timeout: 600000, polling: 500 });
    const figures = await play.evaluate(() => window.cryptwakeBench);
    medians.push(figures.frameMsMedian);
    p95s.push(figures.frameMsP95);
    await play.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`first frame: ${median(firsts).toFixed(0)} ms from navigation (median of ${rounds}: ${firsts.map((v) => v.toFixed(0)).join(', ')})`);
console.log(`frame at 1280x720: ${median(medians).toFixed(2)} ms median, p95 ${median(p95s).toFixed(2)} ms ` +
            `(medians of ${rounds} runs of ${frames} frames: ${medians.map((v) => v.toFixed(2)).join(', ')})`);
