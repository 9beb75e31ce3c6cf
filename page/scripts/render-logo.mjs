// Renders assets/corvane_logo.svg to the 577×272 PNG (with alpha) that the
// page shows. Run after editing the SVG, then commit both files.
import { writeFile } from 'node:fs/promises';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium } from '../tests/support/chromium.js';

const WIDTH = 577;
const HEIGHT = 272;
const svgPath = fileURLToPath(new URL('../assets/corvane_logo.svg', import.meta.url));
const pngPath = fileURLToPath(new URL('../assets/corvane_logo.png', import.meta.url));

const chromium = await launchChromium();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
  await page.goto(pathToFileURL(svgPath).href);
  const png = await page.screenshot({
    type: 'png',
    omitBackground: true,
    clip: { x: 0, y: 0, width: WIDTH, height: HEIGHT },
  });
  await writeFile(pngPath, png);
  console.log(`render-logo: wrote ${pngPath}`);
} finally {
  await chromium.close();
}
