# zelko menu description: tape frame save and load. The raw frames of the front clip go to
# the current tape, or a tape's frames come back as a new clip at the destination; each
# transfer runs in the background and reports here. Reached from "Menu files".

Menu Tape, Blank
	Button Label
	Active Text
	InActive Text
	Size 600, 40
	TextAt 0, 10
	Location 40, 960
	Title Tape frame save and load
	Box

	# What the rows and the transfers report.
	Button Plain
	Active Panel
	InActive Panel
	Size 800, 30
	Location 40, 20
	TextAt 10, 9
	Message

	Button Raised
	Active Highlight
	InActive Panel
	Size 200, 40
	TextAt 0, 0
	Location 1060, 20
	Title Back
	ChangeMenu Main

	# The current tape (its display name) and its device path.
	Size 400, 40
	Location 40, 860
	TapeName

	Button Sunken
	Size 760, 40
	Location 460, 860
	Title Device %s
	TapeDeviceName

	Button Raised
	Size 280, 40
	Location 40, 800
	Title Format : ZELKO
	Title Format : TAR
	TapeFormat

	Location 340, 800
	Title File format : 0
	Title File format : 1
	Title File format : 2
	Title File format : 3
	TapeFileFormat

	Location 640, 800
	Title Block size %d
	TapeBlockSize Keypad

	Location 40, 740
	Title Start frame %d
	TapeLoadStartFrame Keypad

	Location 340, 740
	Title Frames %d
	TapeLoadFrames Keypad

	Location 640, 740
	Title Other sizes : centre
	Title Other sizes : average
	TapeResize

	Location 940, 740
	Title Filter : box
	Title Filter : triangle
	Title Filter : mitchell
	TapeResizeFilter

	Location 40, 660
	Title Save front clip
	TapeSave

	Location 340, 660
	Title Abort save
	TapeSaveAbort

	Location 640, 660
	Title Load to a clip
	TapeLoad

	Location 940, 660
	Title Abort load
	TapeLoadAbort

	Button Label
	Active Highlight
	InActive Text
	Location 40, 600
	Title Saving
	TapeSaveActive

	Location 640, 600
	Title Loading
	TapeLoadActive

	End
