// Contrast as the web's accessibility guidelines define it, computed from the
// colours the browser actually applies: the page's own style sheet decides,
// not a list of colours copied into the tests.

// 'rgb(r, g, b)' or 'rgba(r, g, b, a)', as getComputedStyle writes colours.
export function parseColour(text) {
  const parts = text.match(/rgba?\(([^)]+)\)/)?.[1].split(',').map(Number);
  if (!parts || parts.length < 3) throw new Error(`not a computed colour: ${text}`);
  const [red, green, blue, alpha = 1] = parts;
  return { red, green, blue, alpha };
}

// layers: the colours from the topmost down; the last one is opaque.
export function composite(layers) {
  return layers.reduceRight((below, above) => ({
    red: above.red * above.alpha + below.red * (1 - above.alpha),
    green: above.green * above.alpha + below.green * (1 - above.alpha),
    blue: above.blue * above.alpha + below.blue * (1 - above.alpha),
    alpha: 1,
  }));
}

function luminance({ red, green, blue }) {
  const linear = (channel) => {
    const value = channel / 255;
    return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

export function contrastRatio(one, other) {
  const [lighter, darker] = [luminance(one), luminance(other)].sort((a, b) => b - a);
  return (lighter + 0.05) / (darker + 0.05);
}

// The ratio of a colour, as painted over its background layers, to those layers.
export function contrastOver(colour, backgroundLayers) {
  const background = composite(backgroundLayers.map(parseColour));
  return contrastRatio(composite([parseColour(colour), background]), background);
}

// Runs in the page (puppeteer's evaluate), so it uses nothing from this module.
// Every shown text with its colour and the background layers under it, the
// placeholders of empty fields, and the drop zone's border; disabled controls
// are left out, as nobody can act on them, and so is the value of a checkbox
// or a radio button, which is never shown.
export function readShownColours() {
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible';
  const backgroundLayers = (element) => {
    const layers = [];
    for (let at = element; at; at = at.parentElement) {
      const colour = getComputedStyle(at).backgroundColor;
      if (colour === 'rgba(0, 0, 0, 0)') continue;
      layers.push(colour);
      if (!colour.startsWith('rgba')) return layers;
    }
    return [...layers, 'rgb(255, 255, 255)'];
  };
  const describe = (element, text) => `${element.id ? `#${element.id}` : `.${element.classList[0]}`} "${text.trim().slice(0, 40)}"`;
  const ownText = (element) => [...element.childNodes]
    .filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => node.data).join('').trim();

  const texts = [];
  for (const element of document.body.querySelectorAll('*')) {
    if (!shown(element) || element.closest(':disabled') || element.closest('option')) continue;
    const style = getComputedStyle(element);
    const entry = (what, colour) => texts.push({
      what, colour, background: backgroundLayers(element), fontSize: parseFloat(style.fontSize),
    });
    if (element.matches('input') && element.value === '' && element.placeholder) {
      entry(`${describe(element, element.placeholder)} placeholder`, getComputedStyle(element, '::placeholder').color);
    } else if (element.matches('input:not([type="checkbox"], [type="radio"]), select') && element.value !== '') {
      entry(describe(element, element.matches('select') ? element.selectedOptions[0]?.text ?? '' : element.value), style.color);
    } else if (ownText(element) !== '') {
      entry(describe(element, ownText(element)), style.color);
    }
  }
  const zone = document.getElementById('drop-zone');
  return {
    texts,
    dropZone: {
      state: zone.dataset.state,
      border: getComputedStyle(zone).borderTopColor,
      background: backgroundLayers(zone),
    },
  };
}
