#!/usr/bin/python3
"""Clicks an element of a page the way a mouse does, through the browser's
remote debugging protocol (Debian's python3-websockets).

  cdpclick.py PORT URL-END SELECTOR TEXT

The page is the target whose address ends with URL-END; the element is the
first that matches SELECTOR and whose trimmed text is TEXT (any text when
TEXT is empty). It is scrolled into view, then a mouse move, press and
release go to its centre. Exit status 0 when clicked, 1 when not found.
"""
import asyncio
import json
import sys
import urllib.request

import websockets


async def click(port, url_end, selector, text):
    with urllib.request.urlopen("http://127.0.0.1:%s/json" % port, timeout=10) as r:
        targets = json.load(r)
    page = next((t for t in targets if t.get("type") == "page" and t.get("url", "").endswith(url_end)), None)
    if page is None:
        print("no page ending", url_end, [t.get("url") for t in targets])
        return 1
    async with websockets.connect(page["webSocketDebuggerUrl"], max_size=None) as ws:
        counter = 0

        async def call(method, **params):
            nonlocal counter
            counter += 1
            mine = counter
            await ws.send(json.dumps({"id": mine, "method": method, "params": params}))
            while True:
                message = json.loads(await ws.recv())
                if message.get("id") == mine:
                    return message.get("result", {})

        where = (
            "(function(){var all=Array.prototype.slice.call(document.querySelectorAll(%s)).filter("
            "function(e){return %s===''||e.textContent.trim()===%s;});var e=all[0];if(!e)return '';"
            "e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
            "return JSON.stringify([r.left+r.width/2,r.top+r.height/2]);})()"
            % (json.dumps(selector), json.dumps(text), json.dumps(text)))
        result = await call("Runtime.evaluate", expression=where, returnByValue=True)
        value = result.get("result", {}).get("value")
        if not value:
            print("no element", selector, text)
            return 1
        x, y = json.loads(value)
        await call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        await call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        await call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)
        print("clicked", x, y)
        return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(click(*sys.argv[1:5])))
