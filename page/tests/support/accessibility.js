// What assistive technology is told, read from the browser's accessibility
// tree through the DevTools protocol rather than from the markup.

async function session(driver) {
  driver.cdp ??= await driver.page.createCDPSession();
  return driver.cdp;
}

const propertyOf = (node, name) => node.properties?.find((property) => property.name === name)?.value.value;

async function nodeAndRelatives(driver, selector) {
  const cdp = await session(driver);
  const { result } = await cdp.send('Runtime.evaluate', { expression: `document.querySelector(${JSON.stringify(selector)})` });
  if (!result.objectId) throw new Error(`nothing matches ${selector}`);
  const { node } = await cdp.send('DOM.describeNode', { objectId: result.objectId });
  const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { backendNodeId: node.backendNodeId, fetchRelatives: true });
  return { found: nodes.find((each) => each.backendDOMNodeId === node.backendNodeId), nodes };
}

// The node of the element that selector finds: { role, name, description }.
export async function accessibleNode(driver, selector) {
  const { found } = await nodeAndRelatives(driver, selector);
  return { role: found.role?.value, name: found.name?.value ?? '', description: found.description?.value ?? '' };
}

// The text of the element that selector finds, as its text nodes hand it on.
export async function accessibleText(driver, selector) {
  const { found, nodes } = await nodeAndRelatives(driver, selector);
  return nodes
    .filter((node) => found.childIds?.includes(node.nodeId) && node.role?.value === 'StaticText')
    .map((node) => node.name?.value ?? '')
    .join('');
}

// The id of every element whose changes a screen reader announces by itself.
export async function liveRegionIds(driver) {
  const cdp = await session(driver);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const roots = nodes.filter((node) => !node.ignored && ['polite', 'assertive'].includes(propertyOf(node, 'live')));
  const ids = [];
  for (const root of roots) {
    const { node } = await cdp.send('DOM.describeNode', { backendNodeId: root.backendDOMNodeId });
    const attributes = node.attributes ?? [];
    const at = attributes.findIndex((value, index) => index % 2 === 0 && value === 'id');
    ids.push(at >= 0 ? attributes[at + 1] : node.nodeName);
  }
  return ids;
}
