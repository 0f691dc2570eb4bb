#!/usr/bin/env python3
"""Writes the WN system sample: the WN-M module model (every code the WN
commissioning wizard names, and the fault code U0-30), its special file (the
monitor's run state from the state register 0x3000 and its fault code), the
WN-Sys cascade device of the bus product line and the sample project WNSystem
(five modules, ids 1..5 in node order).

Run from the repository root; the files it writes are committed."""
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
LINE = "VivuZazudu_DEZir"

# number, min, max, default, decimals, unit, access, English name, Chinese name, options
def code(n, lo, hi, de, dec=0, unit="", acc=0, en="", zh="", opts=None, change=0):
    return dict(n=n, lo=lo, hi=hi, de=de, dec=dec, unit=unit, acc=acc, en=en, zh=zh, opts=opts or [], change=change)

DI_OPTS = [(0, "No function", "无功能"), (1, "Forward run", "正转运行"), (2, "Reverse run", "反转运行"),
           (8, "Coast to stop", "自由停车"), (9, "Fault reset", "故障复位"), (12, "Multi-speed 1", "多段速1")]
DO_OPTS = [(0, "No output", "无输出"), (1, "Running", "运行中"), (2, "Fault output", "故障输出"),
           (3, "Frequency reached", "频率到达"), (6, "Ready", "运行准备就绪")]

CODES = [
    ("A0", "Rectifier test", "整流测试", [code("A0-00", 0, 1000, 0, 1, "%", 0, "No-load test voltage reference", "空载测试电压给定")]),
    ("AF", "Factory checks", "厂家检测", [code("AF-15", 0, 2, 0, 0, "", 2, "Circuit check", "回路检测")]),
    ("F0", "Basic functions", "基本功能", [
        code("F0-02", 0, 2, 0, 0, "", 0, "Run command source", "运行命令选择"),
        code("F0-08", 0, 50000, 500, 2, "Hz", 0, "Preset frequency", "预置频率"),
        code("F0-17", 1, 65000, 100, 1, "s", 0, "Acceleration time", "加速时间"),
        code("F0-18", 1, 65000, 100, 1, "s", 0, "Deceleration time", "减速时间")]),
    ("F1", "Motor parameters", "电机参数", [
        code("F1-01", 1, 65535, 2000, 1, "kW", 0, "Rated power", "电机额定功率"),
        code("F1-02", 1, 2000, 380, 0, "V", 0, "Rated voltage", "电机额定电压"),
        code("F1-03", 1, 65535, 3700, 1, "A", 0, "Rated current", "电机额定电流"),
        code("F1-04", 1, 50000, 5000, 2, "Hz", 0, "Rated frequency", "电机额定频率"),
        code("F1-05", 1, 65535, 1460, 0, "rpm", 0, "Rated speed", "电机额定转速"),
        code("F1-08", 1, 65535, 120, 3, "Ω", 1, "Stator resistance", "定子电阻"),
        code("F1-09", 1, 65535, 95, 3, "Ω", 1, "Rotor resistance", "转子电阻"),
        code("F1-10", 1, 65535, 310, 2, "mH", 1, "Leakage reactance", "漏感抗"),
        code("F1-11", 1, 65535, 4200, 1, "mH", 1, "Mutual reactance", "互感抗"),
        code("F1-12", 1, 65535, 120, 1, "A", 1, "No-load current", "空载电流"),
        code("F1-22", 1, 65535, 1024, 0, "", 0, "Encoder lines", "编码器线数"),
        code("F1-25", 0, 1, 0, 0, "", 0, "Encoder phase order", "编码器相序"),
        code("F1-44", 0, 1, 0, 0, "", 0, "Oscillation suppression", "振荡抑制"),
        code("F1-45", 0, 100, 10, 0, "", 0, "Suppression gain", "振荡抑制增益")]),
    ("F2", "Input terminals", "输入端子", [
        code("F2-00", 0, 50, 1, 0, "", 0, "DI1 function", "DI1端子功能", DI_OPTS),
        code("F2-01", 0, 50, 2, 0, "", 0, "DI2 function", "DI2端子功能", DI_OPTS),
        code("F2-02", 0, 50, 9, 0, "", 0, "DI3 function", "DI3端子功能", DI_OPTS),
        code("F2-03", 0, 50, 0, 0, "", 0, "DI4 function", "DI4端子功能", DI_OPTS),
        code("F2-04", 0, 50, 0, 0, "", 0, "DI5 function", "DI5端子功能", DI_OPTS),
        code("F2-09", 0, 10000, 1000, 0, "ms", 0, "DI filter time", "DI滤波时间"),
        code("F2-10", 0, 11111, 0, 0, "", 0, "DI valid mode", "DI有效模式")]
        + [code("F2-%02d" % (31 + i), 0, 1000, (0, 0, 250, 250, 750, 750, 1000, 1000)[i % 8],
                2 if i % 2 == 0 else 1, "V" if i % 2 == 0 else "%", 0,
                ("AI1 " if i < 8 else "AI2 ") + ("curve min input", "min setting", "knee 1 input", "knee 1 setting",
                                               "knee 2 input", "knee 2 setting", "max input", "max setting")[i % 8],
                ("AI1" if i < 8 else "AI2") + ("曲线最小输入", "最小输入对应设定", "拐点1输入", "拐点1对应设定",
                                            "拐点2输入", "拐点2对应设定", "最大输入", "最大输入对应设定")[i % 8])
           for i in range(16)]),
    ("F3", "Output terminals", "输出端子", [
        code("F3-00", 0, 40, 1, 0, "", 0, "DO1 function", "DO1输出功能", DO_OPTS),
        code("F3-01", 0, 40, 2, 0, "", 0, "DO2 function", "DO2输出功能", DO_OPTS),
        code("F3-02", 0, 40, 0, 0, "", 0, "DO3 function", "DO3输出功能", DO_OPTS),
        code("F3-03", 0, 40, 0, 0, "", 0, "DO4 function", "DO4输出功能", DO_OPTS),
        code("F3-04", 0, 40, 0, 0, "", 0, "DO5 function", "DO5输出功能", DO_OPTS),
        code("F3-14", 0, 11111, 0, 0, "", 0, "DO valid mode", "DO有效模式")]),
    ("FA", "Communication", "通讯参数", [
        code("FA-06", 0, 7, 5, 0, "", 0, "Baud rate", "波特率"),
        code("FA-07", 0, 3, 0, 0, "", 0, "Data format", "数据格式"),
        code("FA-08", 1, 247, 1, 0, "", 0, "Station address", "本机地址"),
        code("FA-09", 0, 20, 2, 0, "ms", 0, "Response delay", "应答延迟"),
        code("FA-10", 0, 600, 0, 1, "s", 0, "Communication time-out", "通讯超时时间"),
        code("FA-11", 0, 4, 0, 0, "", 0, "Profibus-DP protocol", "DP通讯协议")]
        + [code("FA-%02d" % (20 + i), 0, 65535, 0, 0, "", 2 if i >= 18 else 0,
                "PZD%d master to drive" % (3 + i) if i < 10 else "PZD%d drive to master" % (i - 7),
                "PZD%d写入" % (3 + i) if i < 10 else "PZD%d读取" % (i - 7)) for i in range(20)]),
    ("U0", "Monitoring", "监视参数", [
        code("U0-00", 0, 65535, 0, 2, "Hz", 0, "Running frequency", "运行频率", change=2),
        code("U0-01", 0, 65535, 0, 1, "V", 0, "Bus voltage", "母线电压", change=2),
        code("U0-04", 0, 65535, 0, 2, "A", 0, "Output current", "输出电流", change=2),
        code("U0-12", 0, 1100, 0, 2, "V", 0, "AI1 voltage", "AI1电压", change=2),
        code("U0-13", 0, 1100, 0, 2, "V", 0, "AI2 voltage", "AI2电压", change=2),
        code("U0-14", 0, 11111, 0, 0, "", 0, "DI state", "DI输入状态", change=2),
        code("U0-15", 0, 11111, 0, 0, "", 0, "DO state", "DO输出状态", change=2),
        code("U0-22", 0, 65535, 0, 2, "Hz", 0, "Feedback frequency", "反馈频率", change=2),
        code("U0-24", 0, 65535, 0, 0, "", 0, "Power-down state", "下电状态", change=2),
        code("U0-30", 0, 65535, 0, 0, "", 0, "Fault code", "故障代码", change=2)]),
]


def address(number):
    group, index = number.split("-")
    hi = 0x70 if group == "U0" else int(group, 16)
    return (hi << 8) | int(index)


def write(path, text):
    path = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def definitions():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Quorvane WN-M module of a WN system (hoist, crowd, return travel, rectifier): parameter definitions -->',
           '<FunCodeInf device="WN-M" version="1.0">']
    for g, _, _, codes in CODES:
        out.append('  <Group number="%s">' % g)
        for c in codes:
            attrs = 'number="%s" address="0x%04X" change="%d" attribute="1" min="%d" max="%d" default="%d"' % (
                c["n"], address(c["n"]), c["change"], c["lo"], c["hi"], c["de"])
            if c["dec"]:
                attrs += ' decimals="%d"' % c["dec"]
            if c["unit"]:
                attrs += ' unit="%s"' % c["unit"]
            if c["acc"]:
                attrs += ' access="%d"' % c["acc"]
            if c["opts"]:
                out.append('    <Code %s display="1" parse="1">' % attrs)
                for v, _, _ in c["opts"]:
                    out.append('      <Option value="%d"/>' % v)
                out.append('    </Code>')
            else:
                out.append('    <Code %s/>' % attrs)
        out.append('  </Group>')
    out.append('</FunCodeInf>')
    return "\n".join(out) + "\n"


# The module's state register (the wizard's "30-00", 0x3000) in value order:
# (run-state flag, English, Chinese); "-" for values the module never takes.
STATES = [(0, "Stopped", "停机"), (1, "Running", "运行"), (0, "-", "-"), (0, "Tuning done", "调谐完成"),
          (0, "-", "-"), (1, "Tuning", "调谐中"), (0, "-", "-"), (1, "Circuit check", "回路检测")]


def special():
    """The monitor's codes of a module: its run state (the state register)
    and its fault code."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- Run state (the state register) and fault code of the WN-M module (monitor control). -->',
           '<Special>',
           '  <MonitorControl>',
           '    <RunStatus number="30-00" address="0x3000" kind="0" offset="0" count="0">']
    out += ['      <State flag="%d"/>' % flag for flag, _, _ in STATES]
    out += ['    </RunStatus>',
            '    <Fault number="U0-30" address="0x%04X" kind="0" offset="0" count="0"/>' % address("U0-30"),
            '  </MonitorControl>',
            '</Special>']
    return "\n".join(out) + "\n"


def special_texts(english):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<SpecialText>',
           '  <MonitorControl>',
           '    <RunStatus>']
    out += ['      <State index="%d" text="%s"/>' % (i, en if english else zh) for i, (_, en, zh) in enumerate(STATES)]
    out += ['    </RunStatus>',
            '  </MonitorControl>',
            '</SpecialText>']
    return "\n".join(out) + "\n"


def texts(english):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<FunCodeText language="%s">' % ("English" if english else "Chinese")]
    for g, gen, gzh, codes in CODES:
        out.append('  <Group number="%s" name="%s">' % (g, gen if english else gzh))
        for c in codes:
            name = c["en"] if english else c["zh"]
            if c["opts"]:
                out.append('    <Code number="%s" name="%s">' % (c["n"], name))
                for v, ten, tzh in c["opts"]:
                    out.append('      <Option value="%d" text="%s"/>' % (v, ten if english else tzh))
                out.append('    </Code>')
            else:
                out.append('    <Code number="%s" name="%s"/>' % (c["n"], name))
        out.append('  </Group>')
    out.append('</FunCodeText>')
    return "\n".join(out) + "\n"


def project():
    names = ["Hoist", "Crowd", "Return", "Rectifier", "Aux"]
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!-- A sample project of one WN system: a cascade device of the bus product line with five WN-M',
           '     modules at bus addresses 1 to 5 (1 hoist, 2 crowd, 3 return travel, 4 rectifier, 5 auxiliary drive);',
           '     module id = bus address = entry of the code list. -->',
           '<Project version="1">',
           '  <Device name="WN-Sys_A" kind="Cascade" id="0">',
           '    <Model flag="1" low="0.9" high="1.99" version="1" equipment="%s" model="WN" detail="WN-Sys"' % LINE,
           '           versionText="1.0" funcCode="1.0" funcInfo="1.0" groupName="Default"/>',
           '    <Comm type="1" comText="RS485" comText2="8-N-2" port="1" baud="115200"/>',
           '    <ModuleGroup id="1" name="Drives"/>']
    for i in range(1, 6):
        out += ['    <Module name="WN-M_%d_%s" id="%d" group="1">' % (i, names[i - 1], i),
                '      <Model flag="1" low="0.9" high="1.99" version="1" equipment="%s" model="WNModule" detail="WN-M"' % LINE,
                '             type="WNModule" address="%d" versionText="1.0" funcCode="1.0" funcInfo="1.0"/>' % i,
                '      <Variable number="U0-00"/>',
                '    </Module>']
    out += ['  </Device>', '</Project>']
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    base = "share/device/%s/Module/WNModule/WN-M/FuncCodeInf 1.0/" % LINE
    write(base + "FunCodeInf.xml", definitions())
    write(base + "FunCodeInf_LanEng.xml", texts(True))
    write(base + "FunCodeInf_LanChs.xml", texts(False))
    write(base + "FunCodeInf_SPECIAL.xml", special())
    write(base + "FunCodeInf_SPECIAL_LanEng.xml", special_texts(True))
    write(base + "FunCodeInf_SPECIAL_LanChs.xml", special_texts(False))
    write("share/projects/WNSystem/WNSystem.inx", project())
    n = sum(len(c) for _, _, _, c in CODES)
    print("codes:", n)
