// The browser build played in headless chromium: a scripted start of a level, seen at a phone's portrait
// and landscape sizes and checked as the desktop screenshot is, and a tap by touch that moves the hero; the
// page against a real game server, one that is down and one that never answers.
// Usage: node browser-test.mjs BUILD_WEB_DIR SOURCE_DIR OUT_DIR SERVER_PROGRAM
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer as createTcpServer } from 'node:net';
import { join } from 'node:path';
import { serve, launch, waitFor, levelAddress, startServer } from './page.mjs';

const [root, source, out, serverProgram] = process.argv.slice(2);
if (!root || !source || !out || !serverProgram) {
  console.error('usage: node browser-test.mjs BUILD_WEB_DIR SOURCE_DIR OUT_DIR SERVER_PROGRAM');
  process.exit(2);
}
await mkdir(out, { recursive: true });

const failures = [];
function expect(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// Brightness mean and spread and coarse colour count over a part of an image, from the top left in fractions.
async function measure(page, png, regions) {
  return page.evaluate(async (data, parts) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const result = { width: image.width, height: image.height };
    for (const [name, [x0, y0, x1, y1]] of Object.entries(parts)) {
      let sum = 0, squares = 0, n = 0;
      const colours = new Set();
      for (let y = Math.floor(y0 * image.height); y < Math.floor(y1 * image.height); ++y) {
        for (let x = Math.floor(x0 * image.width); x < Math.floor(x1 * image.width); ++x) {
          const i = (y * image.width + x) * 4;
          const light = 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
          sum += light; squares += light * light; ++n;
          colours.add(((pixels[i] >> 3) << 10) | ((pixels[i + 1] >> 3) << 5) | (pixels[i + 2] >> 3));
        }
      }
      const mean = sum / n;
      result[name] = { mean, spread: Math.sqrt(Math.max(0, squares / n - mean * mean)), colours: colours.size };
    }
    return result;
  }, png, regions);
}

const { server, url } = await serve(root);
const browser = await launch();
try {
  // The same start as the desktop screenshot: a start tile chosen, the hints closed, the camera settled.
  const sizes = [
    { name: 'portrait', width: 360, height: 800 },
    { name: 'landscape', width: 640, height: 360 },
  ];
  for (const size of sizes) {
    const page = await browser.newPage();
    await page.setViewport({ width: size.width, height: size.height, deviceScaleFactor: 2, isMobile: true,
                             hasTouch: true });
    await page.goto(await levelAddress(url, source, { 'after-ticks': '420' }));
    const state = await waitFor(page, (s) => s.held && s.frames > 2, 90, `${size.name}: the scripted start`);
    await new Promise((resolve) => setTimeout(resolve, 300));  // a few frames of the held state
    const png = await page.screenshot({ encoding: 'base64' });
    await writeFile(join(out, `${size.name}.png`), Buffer.from(png, 'base64'));
    const tall = size.height > size.width;
    const shot = await measure(page, png, {
      whole: [0, 0, 1, 1],
      middle: [0.3, 0.3, 0.7, 0.7],
      // The hero's portrait and step bar hang top-left; the turn buttons sit at the bottom on a tall screen.
      topLeft: tall ? [0, 0, 0.5, 0.12] : [0, 0, 0.22, 0.2],
      bottom: tall ? [0, 0.85, 1, 1] : [0.6, 0.8, 1, 1],
    });
    const w = size.width * 2;
    const h = size.height * 2;
    expect(shot.width === w && shot.height === h, `${size.name}: the shot is ${w}x${h} (${shot.width}x${shot.height})`);
    expect(state.pixels[0] === w && state.pixels[1] === h,
           `${size.name}: the game draws at the device's pixels (${state.pixels})`);
    expect(state.hero !== null, `${size.name}: the hero stands on the board`);
    expect(shot.whole.colours > 400, `${size.name}: more than one colour (${shot.whole.colours})`);
    expect(shot.middle.spread > 5, `${size.name}: board detail in the middle (spread ${shot.middle.spread.toFixed(1)})`);
    expect(shot.middle.mean > 20, `${size.name}: the middle is lit (mean ${shot.middle.mean.toFixed(1)})`);
    expect(shot.topLeft.spread > 15 && shot.topLeft.colours > 60,
           `${size.name}: interface top-left (spread ${shot.topLeft.spread.toFixed(1)}, ${shot.topLeft.colours} colours)`);
    expect(shot.bottom.spread > 10, `${size.name}: interface at the bottom (spread ${shot.bottom.spread.toFixed(1)})`);
    await page.close();
  }

  // A finger's tap through the DevTools protocol on a cell beside the hero: the hero walks there.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 360, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await page.goto(await levelAddress(url, source));
    const before = await waitFor(page, (s) => s.ticks > 440 && s.hero !== null, 90, 'the hints closed');
    const client = await page.target().createCDPSession();
    const [row, column] = before.hero;
    let moved = null;
    for (const [dz, dx] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
      const point = await page.evaluate((r, c) => window.cryptwake.cellPoint(r, c), row + dz, column + dx);
      if (!point) continue;
      const [x, y] = point;
      await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
      await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      const start = (await page.evaluate(() => window.cryptwake.state())).ticks;
      try {
        moved = await waitFor(page, (s) => s.hero && (s.hero[0] !== row || s.hero[1] !== column), 4,
                              `the hero to leave [${row},${column}]`);
        expect(moved.hero[0] === row + dz && moved.hero[1] === column + dx,
               `touch: the hero walked onto the tapped cell [${row + dz},${column + dx}] (${moved.hero})`);
      } catch {
        const now = (await page.evaluate(() => window.cryptwake.state())).ticks;
        console.log(`     a tap on [${row + dz},${column + dx}] at (${x},${y}) moved nothing in ${now - start} ticks`);
      }
      if (moved) break;
    }
    expect(moved !== null, `touch: a tap beside the hero moves it (from [${row},${column}] to ${moved && moved.hero})`);
    await page.screenshot({ path: join(out, 'touch.png') });

    // The tab goes to the background: the run pauses as its pause button would, and no tick runs.
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const away = await waitFor(page, (s) => s.hidden, 5, 'the page to be hidden');
    await new Promise((resolve) => setTimeout(resolve, 500));
    const later = await page.evaluate(() => window.cryptwake.state());
    expect(away.paused && later.ticks === away.ticks, `hidden: the run paused and stood still (${away.ticks} → ${later.ticks})`);
    await page.close();
  }

  // A finger that lands just past a small button's edge still presses it: the hint's Close button is
  // shorter than 48 CSS pixels, and a tap below it (on the hint's card) closes the hint.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 360, height: 800, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    // A profile of its own: the pages before have read the hints.
    const inputs = '{"tick":1,"button":"speedUp"}\n{"tick":2,"tap":[7,7]}\n';
    await page.goto(await levelAddress(url, source, { profile: 'target', inputs }, false));
    const shown = await waitFor(page, (s) => s.hint !== null, 60, 'a hint');
    await page.waitForFunction(() => window.cryptwake.buttonRect('Close') !== null, { timeout: 30000 });
    const [left, top, width, height] = await page.evaluate(() => window.cryptwake.buttonRect('Close'));
    expect(height < 48, `target: the Close button is shorter than a fingertip (${height.toFixed(1)} CSS px)`);
    const x = left + width / 2;
    const y = top + height + (48 - height) / 2 - 3;  // below its painted edge, inside the 48-pixel target
    const client = await page.target().createCDPSession();
    await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
    await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    let closed = true;
    try {
      await waitFor(page, (s) => s.hint !== shown.hint, 4, `the hint ${shown.hint} to close`);
    } catch {
      closed = false;
    }
    expect(closed, `target: a tap ${(y - top - height).toFixed(1)} CSS px below the button closes ${shown.hint}`);
    await page.close();
  }

  // The profile lives in the page's local storage: written as the game writes it, read back after a reload,
  // and a damaged one kept aside while the game starts fresh instead of failing.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 1 });
    await page.goto(`${url}?mute=1&lang=German`);
    await waitFor(page, (s) => s.frames > 5, 90, 'the menu');
    const stored = await page.evaluate(() => window.localStorage.getItem('cryptwake.profile'));
    expect(stored !== null && stored.startsWith('cryptwake-profile 1\n') && stored.includes('s\tlocalization\tGerman\n'),
           'profile: what the game writes is in local storage');
    await page.goto(`${url}?mute=1`);
    await waitFor(page, (s) => s.frames > 5, 90, 'the menu after a reload');
    const again = await page.evaluate(() => window.localStorage.getItem('cryptwake.profile'));
    expect(again !== null && again.includes('s\tlocalization\tGerman\n'), 'profile: a reload keeps it');
    await page.evaluate(() => window.localStorage.setItem('cryptwake.profile', 'garbage\tthat is no profile'));
    await page.reload();
    await waitFor(page, (s) => s.frames > 5, 90, 'the menu over a damaged profile');
    const aside = await page.evaluate(() => window.localStorage.getItem('cryptwake.profile.damaged'));
    expect(aside === 'garbage\tthat is no profile', 'profile: a damaged one is kept aside and the game starts');
    await page.close();
  }

  // A run in progress is journaled in IndexedDB: after a reload the menu offers to go on with it, and does.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 1 });
    const start = '{"tick":200,"press":"OptionsClose"}\n{"tick":240,"press":"PlayButton"}\n{"tick":400,"bot":"play"}\n';
    const resume = '{"tick":100,"press":"ResumeContinueButton"}\n';
    const address = (profile, inputs) => `${url}?${new URLSearchParams({ mute: '1', profile, inputs })}`;
    await page.goto(address('journal', start));
    await waitFor(page, (s) => s.scene === 'FirstScene' && s.hero !== null, 90, 'a run begun from the menu');
    await new Promise((resolve) => setTimeout(resolve, 1500));  // the journal is stored about twice a second
    await page.goto(address('journal', resume));
    const resumed = await waitFor(page, (s) => s.ticks > 200, 90, 'the menu after a reload');
    expect(resumed.scene === 'FirstScene' && resumed.hero !== null, `journal: the run goes on after a reload (${resumed.scene})`);
    await page.goto(address('no-journal', resume));
    const fresh = await waitFor(page, (s) => s.ticks > 200, 90, 'the menu of a fresh profile');
    expect(fresh.scene === 'MainMenu', `journal: a profile with no run in progress offers none (${fresh.scene})`);
    await page.close();
  }

  // The page talks to a real game server on another loopback port (so every call crosses origins, as a
  // deployed page's would), named in its address or by the page's meta tag: the device login succeeds
  // and the game reads the server's clock.
  {
    const dir = join(out, 'server');
    await rm(dir, { recursive: true, force: true });
    const gameServer = await startServer(serverProgram, dir);
    const html = await readFile(join(root, 'index.html'), 'utf8');
    const configured = html.replace('<meta name="cryptwake-server" content="">',
                                    `<meta name="cryptwake-server" content="${gameServer.url}/">`);
    // The configured page comes from a second loopback server: a page answered by the DevTools protocol
    // would count as a public one, which the browser keeps from calling loopback addresses.
    const configuredSite = await serve(root, configured);
    const ways = [
      { name: 'address', base: url, query: { server: gameServer.url } },
      { name: 'meta tag', base: configuredSite.url, query: {} },
    ];
    try {
      expect(configured !== html, 'online: index.html has an empty server tag to configure');
      for (const way of ways) {
        const page = await browser.newPage();
        await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 1 });
        const profile = `online-${way.name.replace(' ', '-')}`;
        await page.goto(`${way.base}?${new URLSearchParams({ mute: '1', profile, ...way.query })}`);
        const online = await waitFor(page, (s) => s.online.loggedIn && s.online.serverTimeMs !== null, 60,
                                     `${way.name}: the login and the server time`);
        expect(online.online.server && !online.online.offline, `online (${way.name}): the page uses the server`);
        const skew = Math.abs(online.online.serverTimeMs - Date.now());
        expect(skew < 60000, `online (${way.name}): the game's trusted time is the server's (${skew} ms off)`);
        const stored = await page.evaluate((key) => window.localStorage.getItem(key) || '', profile);
        expect(/\tinstallSecret\t[0-9a-f]{64}\n/.test(stored),
               `online (${way.name}): the install secret is kept in the profile`);
        await page.close();
      }
    } finally {
      configuredSite.server.close();
      await gameServer.stop();
    }
  }

  // No server named: the page plays offline, and sends nothing.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 1 });
    await page.goto(`${url}?mute=1&profile=unnamed`);
    const state = await waitFor(page, (s) => s.frames > 5, 90, 'the menu with no server named');
    expect(!state.online.server && state.online.offline, 'no server named: the page plays offline');
    await page.close();
  }

  // A server that is down (its port refuses) and one that takes the connection and never answers: the
  // game goes on at full pace, a run starts from the menu, and nothing counts as logged in.
  {
    const gone = await startServer(serverProgram, join(out, 'server-gone'));
    await gone.stop();
    const held = [];
    const silent = createTcpServer((socket) => held.push(socket));
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const start = '{"tick":200,"press":"OptionsClose"}\n{"tick":240,"press":"PlayButton"}\n{"tick":400,"bot":"play"}\n';
    const cases = [
      { name: 'server down', server: gone.url },
      { name: 'server silent', server: `http://127.0.0.1:${silent.address().port}` },
    ];
    try {
      for (const c of cases) {
        const page = await browser.newPage();
        await page.setViewport({ width: 640, height: 360, deviceScaleFactor: 1 });
        const profile = c.name.replace(' ', '-');
        await page.goto(`${url}?${new URLSearchParams({ mute: '1', profile, server: c.server, inputs: start })}`);
        const before = await waitFor(page, (s) => s.ticks > 30, 90, `${c.name}: the menu`);
        const began = Date.now();
        const played = await waitFor(page, (s) => s.scene === 'FirstScene' && s.hero !== null, 60,
                                     `${c.name}: a run begun from the menu`);
        const perSecond = ((played.ticks - before.ticks) * 1000) / (Date.now() - began);
        expect(played.online.server, `${c.name}: the page asked the server`);
        expect(perSecond > 30, `${c.name}: the game ticks on while the server does not answer (${perSecond.toFixed(0)}/s)`);
        expect(!played.online.loggedIn && played.online.serverTimeMs === null,
               `${c.name}: not logged in, no server time, and a run plays`);
        await page.close();
      }
    } finally {
      for (const socket of held) socket.destroy();
      silent.close();
    }
  }
} catch (error) {
  failures.push(String(error));
  console.log(`FAIL ${error}`);
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(`web: ${failures.length} check(s) failed; shots in ${out}`);
  process.exit(1);
}
console.log(`web: all checks passed; shots in ${out}`);
